#include "core/local_address.h"

#include "core/seams.h"

#include <QAbstractSocket>

#include <exception>

namespace kavoru {

LocalAddressLookup lookUpLocalAddress()
{
    LocalAddressLookup result;
    try {
        for (const seams::InterfaceAddress &a : seams::networkAddresses()) {
            if (a.address.protocol() == QAbstractSocket::IPv4Protocol && !a.address.isLoopback()) {
                result.address = a.address.toString();
                break;
            }
        }
    } catch (const std::exception &) {
        result.failed = true;
    }
    return result;
}

} // namespace kavoru
