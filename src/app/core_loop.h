#pragma once
// The core thread's loop: runs the io_context until it is stopped. An exception that escapes a
// handler (a screen method that failed on a later turn, a callback of a hub call) is logged and
// the loop goes on, so one faulty action does not take the whole device down.
#include <boost/asio/io_context.hpp>

namespace kuvel::app {

void runCore(boost::asio::io_context& io);

} // namespace kuvel::app
