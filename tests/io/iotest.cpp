/*
 * Joins the test data root, a family and a name into a path.
 */
#include "iotest.h"

namespace iotest {

// Does not check existence: "bmp" and "a.bmp" give the root plus "/bmp/a.bmp".
std::string Fixture(const std::string& family, const std::string& name) {
    return std::string(SELTRIX_TEST_DATA) + "/" + family + "/" + name;
}

} // namespace iotest
