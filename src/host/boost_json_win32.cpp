// Boost.JSON compiled into the program: the cross toolchain has no built Boost libraries.
#include <boost/json/src.hpp>
