#pragma once
// A collector for the uploader's tests: a real HTTP server on the loopback
// address that speaks the events wire and answers as the test scripts it.
// It counts every line it is given by (install, seq), so a test can see
// that each line arrived at least once and none went missing.

#include <httplib.h>

#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

class WireServer {
 public:
  enum class Answer {
    Store,        // 200, the lines kept
    ServerError,  // 503, nothing kept
    Unauthorized, // 401, nothing kept
    Drop,         // the lines kept, then the connection dropped before the answer
    Reject,       // 400 naming line 2, the other lines kept
    Hold,         // waits for Release(), then stores
  };

  WireServer() {
    server_.Post("/v1/events", [this](const httplib::Request& req, httplib::Response& res) { OnBatch(req, res); });
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
  }
  ~WireServer() {
    Release();
    server_.stop();
    thread_.join();
  }

  std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_); }

  // Answers for the coming batches, in order; then Store. A batch of more
  // than `maxLines` lines gets 413 whatever the script says.
  void Script(std::vector<Answer> answers) {
    std::lock_guard<std::mutex> lock(m_);
    script_.assign(answers.begin(), answers.end());
  }
  void LimitLines(size_t maxLines) {
    std::lock_guard<std::mutex> lock(m_);
    maxLines_ = maxLines;
  }
  void Release() {
    std::lock_guard<std::mutex> lock(m_);
    released_ = true;
    cv_.notify_all();
  }
  // Blocks until a held batch has arrived.
  void AwaitHeld() {
    std::unique_lock<std::mutex> lock(m_);
    cv_.wait(lock, [&] { return holding_; });
  }

  // How often each (install, seq) was given, over all batches kept.
  std::map<std::pair<std::string, long long>, int> Received() const {
    std::lock_guard<std::mutex> lock(m_);
    return received_;
  }
  // Lines per batch, in arrival order, whatever the answer.
  std::vector<size_t> Batches() const {
    std::lock_guard<std::mutex> lock(m_);
    return batches_;
  }
  std::vector<std::string> Authorizations() const {
    std::lock_guard<std::mutex> lock(m_);
    return auth_;
  }
  // Runs on the server's thread as each batch arrives, before it is answered.
  std::function<void()> onBatch;

 private:
  static std::string Field(const std::string& line, const std::string& key) {
    const std::string k = "\"" + key + "\":";
    size_t at = line.find(k);
    if (at == std::string::npos) return {};
    at += k.size();
    if (line[at] == '"') return line.substr(at + 1, line.find('"', at + 1) - at - 1);
    return line.substr(at, line.find_first_of(",}", at) - at);
  }

  void Keep(const std::vector<std::string>& lines, size_t skip) {
    for (size_t i = 0; i < lines.size(); ++i)
      if (i != skip) received_[{Field(lines[i], "install"), std::stoll(Field(lines[i], "seq"))}]++;
  }

  void OnBatch(const httplib::Request& req, httplib::Response& res) {
    if (onBatch) onBatch();
    std::vector<std::string> lines;
    for (size_t at = 0; at < req.body.size();) {
      size_t nl = req.body.find('\n', at);
      if (nl == std::string::npos) nl = req.body.size();
      lines.push_back(req.body.substr(at, nl - at));
      at = nl + 1;
    }
    std::unique_lock<std::mutex> lock(m_);
    batches_.push_back(lines.size());
    auth_.push_back(req.get_header_value("Authorization"));
    if (lines.size() > maxLines_) {
      res.status = 413;
      return;
    }
    Answer a = Answer::Store;
    if (!script_.empty()) {
      a = script_.front();
      script_.pop_front();
    }
    switch (a) {
      case Answer::Hold:
        holding_ = true;
        cv_.notify_all();
        cv_.wait(lock, [&] { return released_; });
        [[fallthrough]];
      case Answer::Store:
        Keep(lines, SIZE_MAX);
        res.set_content("{\"stored\":" + std::to_string(lines.size()) + ",\"duplicates\":0}", "application/json");
        return;
      case Answer::ServerError:
        res.status = 503;
        return;
      case Answer::Unauthorized:
        res.status = 401;
        return;
      case Answer::Reject:
        Keep(lines, 1);
        res.status = 400;
        res.set_content("{\"error\":\"line 2: unknown event\",\"stored\":" + std::to_string(lines.size() - 1) +
                            ",\"duplicates\":0,\"rejected\":1}",
                        "application/json");
        return;
      case Answer::Drop:
        Keep(lines, SIZE_MAX);
        // Promises a body and closes without it: the game sees no answer.
        res.set_content_provider(
            100, "application/json", [](size_t, size_t, httplib::DataSink&) { return false; });
        return;
    }
  }

  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
  mutable std::mutex m_;
  std::condition_variable cv_;
  std::deque<Answer> script_;
  size_t maxLines_ = SIZE_MAX;
  bool released_ = false, holding_ = false;
  std::map<std::pair<std::string, long long>, int> received_;
  std::vector<size_t> batches_;
  std::vector<std::string> auth_;
};
