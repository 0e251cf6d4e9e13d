#pragma once

#include <QString>

#include <optional>

namespace kavoru::network {

// The server part of the server field: its trimmed text up to the first ":" (a port after it
// is not part of a share path).
QString hostOf(const QString &serverText);

// The file name to look for on the share: the last "\"- or "/"-separated part of the local
// database path when it ends with ".db", otherwise the default clinic file name.
QString candidateFileName(const QString &localPath);

// "\\host\folder" and "\\host\folder\file".
QString shareFolderPath(const QString &host, const QString &folder);
QString sharePath(const QString &host, const QString &folder, const QString &fileName);

// Finds the clinic file to open over the network:
//   1. a picked file that exists;
//   2. \\host\folder\<candidate file name> when it exists;
//   3. the first ".db" file that the listing of \\host\folder returns.
// nullopt when none is found. A share that cannot be listed is logged as
// "Network access error: ". Blocks on the network: call it off the UI thread.
std::optional<QString> resolveNetworkDatabase(const std::optional<QString> &pickedFile, const QString &serverText,
                                              const QString &folderText, const QString &localPath);

} // namespace kavoru::network
