// The sheets' web server answering a request with the token while other
// local clients hold connections open without sending a byte (as many as a
// program without the token may open at once): the time of one request, on a
// fresh connection as a click of the page may open it.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <httplib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "zrsheets/GSheetServer.h"

namespace {

void TokenRequestAmidIdleConnections(benchmark::State& state) {
  GSheetRequests requests;
  const std::string token = "0123456789abcdef0123456789abcdef";
  GSheetServer server(requests, token);
  const int port = server.Bind(0);
  if (port <= 0) {
    state.SkipWithError("cannot listen on 127.0.0.1");
    return;
  }
  server.Start();
  // The main thread's part: every request answered at once.
  std::atomic<bool> stop{false};
  std::thread sheets([&] {
    while (!stop) {
      GSheetRequest request;
      if (requests.Next(&request, 50)) request.answer.set_value({200, {{"printer", "Office"}}});
    }
  });
  std::vector<int> idle;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  for (int64_t i = 0; i < state.range(0); ++i) {
    const int connection = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (::connect(connection, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
      ::close(connection);
      break;
    }
    idle.push_back(connection);
  }
  const httplib::Headers withToken{{"X-Zr-Token", token}};
  for (auto _ : state) {
    httplib::Client client("127.0.0.1", port);
    client.set_read_timeout(60, 0);
    auto answer = client.Get("/state", withToken);
    if (!answer || answer->status != 200) {
      state.SkipWithError("the request with the token was not answered");
      break;
    }
  }
  state.counters["idle"] = static_cast<double>(idle.size());
  for (const int connection : idle) ::close(connection);
  requests.Close();
  server.Stop();
  stop = true;
  sheets.join();
}
BENCHMARK(TokenRequestAmidIdleConnections)
    ->ArgName("idle")
    ->Arg(0)
    ->Arg(2000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
