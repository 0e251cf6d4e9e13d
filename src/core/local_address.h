#pragma once

#include <QString>

namespace kavoru {

// The address other computers of the clinic reach this one at: the first IPv4 address that
// is not a loopback address, in the order the system lists its interfaces.
struct LocalAddressLookup {
    bool failed = false; // the interfaces could not be listed
    QString address;     // empty when no interface has such an address
};

// Lists the interfaces through seams::networkAddresses(); never throws.
LocalAddressLookup lookUpLocalAddress();

} // namespace kavoru
