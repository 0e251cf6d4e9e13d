// Linked into every test program: the user's own folders are out of reach before main().
#include "support/test_support.h"

namespace {

[[maybe_unused]] const bool guarded = [] {
    kavoru::test::guardUserFolders();
    return true;
}();

} // namespace
