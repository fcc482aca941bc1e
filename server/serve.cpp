// The server's event loops, its accept loop and its start and stop (Boost.Beast on Boost.Asio);
// the connections the loops own are in serve_connection.cpp and serve_websocket.cpp.
#include "server/serve.h"

#include <cerrno>
#include <future>
#include <iterator>
#include <stdexcept>
#include <system_error>

#include "base/print.h"
#include "platform/scheduling.h"
#include "server/serve_internal.h"

namespace server {
namespace {

// Two loop threads when the machine has the cores: one is the limit for many small requests
// on a busy machine, and a third measured no better.
unsigned loop_count(unsigned asked) {
  if (asked) return asked;
  return std::thread::hardware_concurrency() >= 4 ? 2 : 1;
}

// Runs a loop until it is stopped. After its last event a loop keeps polling for a moment
// before it sleeps: the next request of a busy client usually comes within that moment, and a
// sleeping thread takes far longer to wake (on a virtual machine, many times longer) than such
// a request takes to answer. The moment is short and ends with the traffic, so an idle loop
// uses nothing; and a loop the scheduler had to take off its core (someone else wanted it)
// sleeps at once for a while, so it never holds a core against the user's own programs.
void run_loop(net::io_context& ioc, std::chrono::microseconds poll_for) {
  using clock = std::chrono::steady_clock;
  constexpr auto GIVE_WAY = std::chrono::milliseconds(200);
  clock::time_point polite_until{};
  while (ioc.run_one()) {
    if (poll_for.count() <= 0) continue;
    clock::time_point now = clock::now();
    if (now < polite_until) continue;
    const long preempted = platform::this_thread_preemptions();
    clock::time_point last = now;
    while (now - last < poll_for) {
      if (ioc.poll()) last = clock::now();
      if (ioc.stopped()) return;
      now = clock::now();
    }
    if (platform::this_thread_preemptions() != preempted) polite_until = now + GIVE_WAY;
  }
}

// Errors of one connection, which Linux reports on the accept that would have taken it: the next
// one may be fine, so the loop accepts again at once. Any other error (out of descriptors or
// buffers, say) would come back at once, so the loop waits a moment and tries again.
bool this_connection_only(const beast::error_code& ec) {
  if (ec.category() != boost::system::system_category()) return false;
  switch (ec.value()) {
    case ECONNABORTED: case EPROTO: case ENETDOWN: case ENETUNREACH: case EHOSTDOWN: case EHOSTUNREACH:
    case ENONET: case ENOPROTOOPT: case EOPNOTSUPP: case EAGAIN: case EINTR:
      return true;
    default:
      return false;
  }
}

}  // namespace

void Server::Impl::accept() {
  const std::size_t i = next_loop;
  next_loop = (next_loop + 1) % loops.size();
  acceptor->async_accept(loops[i]->ioc, [this, i](beast::error_code ec, Socket socket) {
    if (!acceptor->is_open() || exiting.load()) return;
    if (ec && !this_connection_only(ec)) {
      if (!accept_starved) print::tagged("server", "accept paused: " + ec.message() + "; retrying every 100 ms", 300);
      accept_starved = true;
      accept_retry->expires_after(ACCEPT_RETRY);
      accept_retry->async_wait([this](beast::error_code e) {
        if (!e && acceptor->is_open() && !exiting.load()) accept();
      });
      return;
    }
    if (!ec) accept_starved = false;
    if (!ec && opts.max_connections && open->load() >= opts.max_connections) {
      // Refused: closed at once, so it holds no descriptor the bound keeps for others.
      socket.close(ec);
    } else if (!ec) {
      socket.set_option(tcp::no_delay(true), ec);
      auto c = std::make_shared<Conn>(*this, i, Slot(open), std::move(socket));
      {
        std::lock_guard<std::mutex> g(mu);
        for (auto it = conns.begin(); it != conns.end();)
          it = it->second.expired() ? conns.erase(it) : std::next(it);
        conns[c.get()] = c;
      }
      // The connection starts on the loop that owns it.
      if (i == 0) c->start();
      else net::post(loops[i]->ioc, [c] { c->start(); });
    }
    accept();
  });
}

void Server::Impl::close_loop(std::size_t i) {
  beast::error_code ec;
  if (i == 0) {
    acceptor->close(ec);
    accept_retry->cancel();
  }
  std::vector<std::shared_ptr<Conn>> cs;
  std::vector<std::shared_ptr<WsSession>> ws;
  {
    std::lock_guard<std::mutex> g(mu);
    for (auto it = conns.begin(); it != conns.end();) {
      auto c = it->second.lock();
      if (c && c->loop != i) {
        ++it;
        continue;
      }
      if (c) cs.push_back(c);
      it = conns.erase(it);
    }
    for (auto it = sessions.begin(); it != sessions.end();) {
      auto s = it->second.lock();
      if (s && s->loop != i) {
        ++it;
        continue;
      }
      if (s) ws.push_back(s);
      it = sessions.erase(it);
    }
  }
  for (auto& c : cs) c->abort();
  for (auto& s : ws) s->abort();
}

Server::Server(const App& app) : impl_(std::make_unique<Impl>(app)) {}

std::size_t Server::websocket_sessions() const {
  std::lock_guard<std::mutex> g(impl_->mu);
  return impl_->sessions.size();
}

Server::~Server() { stop(); }

void Server::start(const ServeOptions& options) {
  Impl& s = *impl_;
  if (!s.loops.empty() || s.started.load()) throw std::logic_error("server already started");
  s.opts = options;
  const unsigned n = loop_count(options.loop_threads);
  for (unsigned i = 0; i < n; ++i) s.loops.push_back(std::make_unique<Impl::Loop>());
  net::io_context& first = s.loops.front()->ioc;
  s.acceptor.emplace(first.get_executor());
  s.accept_retry.emplace(first.get_executor());
  tcp::endpoint ep(net::ip::make_address(options.host), options.port);
  s.acceptor->open(ep.protocol());
  // A port left in TIME_WAIT by the previous copy's connections binds again; never reuse_port.
  s.acceptor->set_option(net::socket_base::reuse_address(true));
  s.acceptor->bind(ep);
  s.acceptor->listen(net::socket_base::max_listen_connections);
  s.port.store(s.acceptor->local_endpoint().port());
  s.pool.emplace(options.pool_threads, options.pool_poll);
  s.accept();
  std::vector<std::future<void>> serving;
  for (auto& loop : s.loops) {
    auto ready = std::make_shared<std::promise<void>>();
    serving.push_back(ready->get_future());
    net::post(loop->ioc, [ready] { ready->set_value(); });
    loop->thread = std::thread([&s, &ioc = loop->ioc] {
      auto guard = net::make_work_guard(ioc);
      try {
        run_loop(ioc, s.opts.loop_poll);
      } catch (const std::exception& e) {
        print::tagged("server", "event loop failed: " + print::describe(e), 300);
      }
      s.started.store(false);
    });
  }
  for (auto& f : serving) f.wait();
  s.started.store(true);
}

bool Server::started() const { return impl_->started.load(); }
unsigned short Server::port() const { return impl_->port.load(); }
bool Server::exit_requested() const { return impl_->exiting.load(); }

void Server::request_exit() {
  Impl& s = *impl_;
  if (s.exiting.exchange(true)) return;
  for (std::size_t i = 0; i < s.loops.size(); ++i) {
    net::io_context& ioc = s.loops[i]->ioc;
    net::post(ioc, [&s, &ioc, i] {
      s.close_loop(i);
      ioc.stop();
    });
  }
}

void Server::wait() {
  Impl& s = *impl_;
  for (auto& loop : s.loops)
    if (loop->thread.joinable() && std::this_thread::get_id() != loop->thread.get_id()) loop->thread.join();
  if (s.pool) s.pool->join();
  std::unique_lock<std::mutex> g(s.mu);
  s.ws_done.wait_for(g, std::chrono::seconds(5), [&s] { return s.ws_handlers == 0; });
}

}  // namespace server
