/*
 * Runs host commands through the command table and turns each outcome into a CommandOutcome.
 */
#include "app/core_host_port.h"

#include "host/command_table.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>

namespace kuvel::app {

void CoreHostPort::call(std::string name, boost::json::object args, Done done) {
  table_.call(name, args, [this, done = std::move(done)](host::Outcome outcome) {
    // Posting to the core means done runs on the core thread, whatever thread the table answers
    // on.
    boost::asio::post(core_, [done, outcome = std::move(outcome)]() mutable {
      done(outcome.ok ? CommandOutcome::success(std::move(outcome.value)) : CommandOutcome::failure(std::move(outcome.error)));
    });
  });
}

} // namespace kuvel::app
