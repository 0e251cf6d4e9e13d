#!/usr/bin/env bash
# A throwaway PostgreSQL cluster for the tests and for a try of the clinic server.
#
# Sourced by scripts/test (functions start_pg_cluster and stop_pg_cluster), or run directly:
#   scripts/pg_cluster.sh start [--durable] DIR   makes (once) and starts a cluster in DIR on a
#                                                 free loopback port and prints the URL of its
#                                                 test role
#   scripts/pg_cluster.sh stop DIR                stops it
#   scripts/pg_cluster.sh restart DIR             restarts it on the same port
#
# The cluster listens on 127.0.0.1 only, with password logins (SCRAM) and TLS (a self-signed
# certificate for 127.0.0.1, DIR/server.crt). The server refuses to run
# as root, so under root it runs as the user "postgres". For the tests it is made for throwaway
# data (fsync off); with --durable (KAVORU_PG_DURABLE=1) it writes as a real server does, for
# benchmarks and for a try. Its role "kavoru_test" is no superuser; it may log in and create
# databases, as the tests create one database each.

pg_bindir() {
  local dir
  dir="$(pg_config --bindir 2>/dev/null || true)"
  if [ ! -x "$dir/initdb" ]; then
    dir="$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)"
  fi
  [ -x "$dir/initdb" ] || { echo "PostgreSQL's server programs (initdb, pg_ctl) are not installed" >&2; return 1; }
  echo "$dir"
}

# Runs a command as the cluster's owner: "postgres" under root, this user otherwise.
as_pg_owner() {
  if [ "$(id -u)" -eq 0 ]; then
    runuser -u postgres -- "$@"
  else
    "$@"
  fi
}

# The cluster's own folder for DIR: DIR/cluster, or, when the cluster's owner cannot reach DIR
# (a checkout under /root), a folder of its own under /tmp, remembered in DIR/cluster-location.
pg_cluster_home() {
  local dir="$1"
  if [ -f "$dir/cluster-location" ]; then
    cat "$dir/cluster-location"
  else
    echo "$dir/cluster"
  fi
}

# start_pg_cluster DIR: starts the cluster of DIR (made on first use) and sets KAVORU_TEST_PG_URL.
start_pg_cluster() {
  local dir="$1" bin home port password tries=0
  bin="$(pg_bindir)" || return 1
  mkdir -p "$dir"
  home="$(pg_cluster_home "$dir")"
  mkdir -p "$home"
  if [ "$(id -u)" -eq 0 ]; then
    chown postgres: "$home"
    if ! runuser -u postgres -- test -w "$home"; then
      rm -rf "$home"
      home="$(mktemp -d /tmp/kavoru-pgcluster.XXXXXX)"
      chown postgres: "$home"
      echo "$home" > "$dir/cluster-location"
    fi
  fi
  chmod 700 "$home"
  if [ ! -f "$home/data/PG_VERSION" ]; then
    password="$(head -c 18 /dev/urandom | base64 | tr -d '/+=')"
    as_pg_owner bash -c "umask 077; printf '%s\n' '$password' > '$home/superuser.pw'"
    as_pg_owner "$bin/initdb" -D "$home/data" -U postgres --pwfile="$home/superuser.pw" \
      --auth-local=scram-sha-256 --auth-host=scram-sha-256 -E UTF8 --locale=C.UTF-8 >"$home/initdb.log" 2>&1 \
      || { cat "$home/initdb.log" >&2; return 1; }
    as_pg_owner bash -c "umask 077; head -c 18 /dev/urandom | base64 | tr -d '/+=' > '$home/test.pw'"
  fi
  # TLS with a certificate of its own for 127.0.0.1 (self-signed, as a clinic's own server's
  # often is), and beside it, for the tests, a second one the server does not have, made out
  # to another name: an authority that must not be trusted for it, and the certificate of a
  # computer posing as it.
  if [ ! -f "$home/server.key" ] || [ ! -f "$dir/server.crt" ] || [ ! -f "$dir/other.crt" ]; then
    command -v openssl >/dev/null || { echo "openssl is not installed" >&2; return 1; }
    openssl req -x509 -newkey rsa:2048 -nodes -days 3650 -subj "/CN=127.0.0.1" \
      -addext "subjectAltName=IP:127.0.0.1,DNS:localhost" -addext "basicConstraints=critical,CA:TRUE" \
      -keyout "$dir/server.key" -out "$dir/server.crt" >/dev/null 2>&1 || return 1
    openssl req -x509 -newkey rsa:2048 -nodes -days 3650 -subj "/CN=evil.example" \
      -addext "subjectAltName=DNS:evil.example" -addext "basicConstraints=critical,CA:TRUE" \
      -keyout "$dir/other.key" -out "$dir/other.crt" >/dev/null 2>&1 || return 1
    cp "$dir/server.key" "$home/server.key"
    cp "$dir/server.crt" "$home/server.crt"
    rm -f "$dir/server.key"
    [ "$(id -u)" -eq 0 ] && chown postgres: "$home/server.key" "$home/server.crt"
    chmod 600 "$home/server.key"
  fi
  local speed="-c fsync=off -c synchronous_commit=off -c full_page_writes=off"
  [ "${KAVORU_PG_DURABLE:-0}" = 1 ] && speed=""
  # A free port: a random one, tried again when another program holds it.
  while :; do
    port=$((20000 + RANDOM % 40000))
    if as_pg_owner "$bin/pg_ctl" -D "$home/data" -l "$home/server.log" -w -t 30 start \
         -o "-c listen_addresses=127.0.0.1 -c port=$port -c unix_socket_directories='' \
             -c ssl=on -c ssl_cert_file='$home/server.crt' -c ssl_key_file='$home/server.key' \
             $speed -c max_connections=200" \
         >/dev/null; then
      break
    fi
    tries=$((tries + 1))
    if [ "$tries" -ge 8 ]; then
      tail -n 20 "$home/server.log" >&2
      return 1
    fi
  done
  local superuser test
  superuser="$(as_pg_owner cat "$home/superuser.pw")"
  test="$(as_pg_owner cat "$home/test.pw")"
  PGPASSWORD="$superuser" "$bin/psql" -h 127.0.0.1 -p "$port" -U postgres -d postgres -q -v ON_ERROR_STOP=1 \
    -v pw="$test" >/dev/null <<'SQL' || return 1
SELECT format('CREATE ROLE kavoru_test LOGIN CREATEDB PASSWORD %L', :'pw')
WHERE NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'kavoru_test') \gexec
SQL
  export KAVORU_TEST_PG_URL="postgresql://kavoru_test:$test@127.0.0.1:$port/postgres"
  # The server's certificate, and one of another server, for the certificate checks.
  export KAVORU_TEST_PG_CERT="$dir/server.crt"
  export KAVORU_TEST_PG_OTHER_CERT="$dir/other.crt"
}

# restart_pg_cluster DIR: restarts the running cluster of DIR in place (same port), as an
# administrator does: "pg_ctl restart" with the fast shutdown. For the benchmarks.
restart_pg_cluster() {
  local dir="$1" bin home
  bin="$(pg_bindir)" || return 1
  home="$(pg_cluster_home "$dir")"
  as_pg_owner "$bin/pg_ctl" -D "$home/data" -l "$home/server.log" -m fast -w restart >/dev/null
}

# stop_pg_cluster DIR: stops the cluster of DIR when it runs.
stop_pg_cluster() {
  local dir="$1" bin home
  bin="$(pg_bindir)" || return 0
  home="$(pg_cluster_home "$dir")"
  if [ -f "$home/data/postmaster.pid" ]; then
    as_pg_owner "$bin/pg_ctl" -D "$home/data" -m fast -w stop >/dev/null 2>&1 || true
  fi
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  set -euo pipefail
  case "${1:-}" in
    start)
      if [ "${2:-}" = "--durable" ]; then
        export KAVORU_PG_DURABLE=1
        shift
      fi
      start_pg_cluster "$(realpath -m "${2:?DIR}")"
      echo "$KAVORU_TEST_PG_URL"
      ;;
    stop)
      stop_pg_cluster "$(realpath -m "${2:?DIR}")"
      ;;
    restart)
      restart_pg_cluster "$(realpath -m "${2:?DIR}")"
      ;;
    *)
      echo "usage: $0 start [--durable] DIR | stop DIR | restart DIR" >&2
      exit 2
      ;;
  esac
fi
