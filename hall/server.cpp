// The hall's routes and the limits each request is held to.
#include "hall/server.h"

#include <httplib.h>
#include <netdb.h>
#include <openssl/evp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <chrono>
#include <cmath>
#include <ctime>
#include <nlohmann/json.hpp>

namespace hall {

using nlohmann::json;

const char* const verified_means =
    "Verified: the game, replayed from this recording's inputs and the table it began with, "
    "makes these entries in this version. It cannot tell a person from a program.";

namespace {

constexpr int64_t per_page = 20;
constexpr size_t cached_pages = 5;

std::string dump(const json& j) { return j.dump(-1, ' ', false, json::error_handler_t::replace); }

json entry_json(const Entry& e, int64_t rank) {
    return {{"rank", rank},
            {"place", e.place},
            {"name", e.name},
            {"score", e.score},
            {"level", e.level},
            {"date", e.date},
            {"verified_at", iso_time(e.verified_at)},
            {"game_version", e.game_version},
            {"recording", e.recording_id}};
}

json recording_json(const RecordingInfo& r, Store& store) {
    json entries = json::array();
    for (const Entry& e : r.entries)
        entries.push_back({{"place", e.place},
                           {"hall_rank", store.rank(e)},
                           {"name", e.name},
                           {"score", e.score},
                           {"level", e.level},
                           {"date", e.date}});
    json j = {{"id", r.id},
              {"state", state_name(r.state)},
              {"received_at", iso_time(r.received_at)},
              {"size", r.size},
              {"recording", "/api/recordings/" + std::to_string(r.id) + ".rec"}};
    if (r.state == State::refused) j["reason"] = r.reason;
    if (r.state == State::verified) {
        j["entries"] = entries;
        j["verified_means"] = verified_means;
    }
    if (r.state != State::queued) {
        j["game_version"] = r.game_version;
        j["decided_at"] = iso_time(r.decided_at.value_or(0));
    }
    return j;
}

void answer(httplib::Response& res, int status, const json& body) {
    res.status = status;
    res.set_content(dump(body) + "\n", "application/json");
}

void refuse(httplib::Response& res, int status, const std::string& why) {
    answer(res, status, {{"state", "refused"}, {"reason", why}});
}

bool is_gzip(const std::string& b) {
    return b.size() >= 2 && uint8_t(b[0]) == 0x1f && uint8_t(b[1]) == 0x8b;
}

// A gzip body inflated, up to `limit` bytes; false when over it or not gzip after all.
bool gunzip(const std::string& in, size_t limit, std::string& out, bool& over) {
    z_stream z{};
    if (inflateInit2(&z, 16 + MAX_WBITS) != Z_OK) return false;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    z.avail_in = uInt(in.size());
    char buffer[16384];
    int rc = Z_OK;
    over = false;
    while (rc != Z_STREAM_END) {
        z.next_out = reinterpret_cast<Bytef*>(buffer);
        z.avail_out = sizeof buffer;
        rc = inflate(&z, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END) break;
        out.append(buffer, sizeof buffer - z.avail_out);
        if (out.size() > limit) {
            over = true;
            break;
        }
        if (rc == Z_OK && z.avail_in == 0 && z.avail_out != 0) break; // cut short
    }
    inflateEnd(&z);
    return rc == Z_STREAM_END && !over;
}

// A request from another site is refused: the browser says where it came from.
bool same_origin(const httplib::Request& req) {
    std::string site = req.get_header_value("Sec-Fetch-Site");
    if (!site.empty() && site != "same-origin" && site != "none") return false;
    if (!req.has_header("Origin")) return true; // not sent by a page's script
    std::string origin = req.get_header_value("Origin"), host = req.get_header_value("Host");
    return origin == "http://" + host || origin == "https://" + host;
}

// Whether `text` is `digits` decimal digits from `at`, and their value.
bool digits_at(const std::string& text, size_t at, size_t digits, int64_t& value) {
    if (at + digits > text.size()) return false;
    value = 0;
    for (size_t i = at; i < at + digits; ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        value = value * 10 + (text[i] - '0');
    }
    return true;
}

// A connection's stream, as the library's own but for one bound more: from the first byte of
// a request until its headers are read, the whole may take `header_seconds` at most. The
// library's read timeout is for each read, so a client that sends its headers a byte at a
// time, never pausing for a whole timeout, would hold a request thread until their 8 KiB.
class ConnectionStream final : public httplib::Stream {
  public:
    ConnectionStream(int sock, const Limits& limits) : sock_(sock), limits_(limits) {}

    void request_begins() {
        headers_by_ = std::chrono::steady_clock::now() + std::chrono::seconds(limits_.header_seconds);
        reading_headers_ = true;
    }
    void headers_read() { reading_headers_ = false; }
    bool headers_too_slow() const { return too_slow_; }

    bool is_readable() const override { return wait(POLLIN, limits_.read_seconds); }
    bool is_writable() const override { return wait(POLLOUT, limits_.write_seconds); }

    ssize_t read(char* ptr, size_t size) override {
        if (at_ < filled_) {
            size_t n = std::min(size, filled_ - at_);
            std::memcpy(ptr, buffer_ + at_, n);
            at_ += n;
            return ssize_t(n);
        }
        if (!is_readable()) return -1;
        at_ = filled_ = 0;
        ssize_t n;
        do {
            n = size < sizeof buffer_ ? ::recv(sock_, buffer_, sizeof buffer_, 0)
                                      : ::recv(sock_, ptr, size, 0);
        } while (n < 0 && errno == EINTR);
        if (n <= 0 || size >= sizeof buffer_) return n;
        filled_ = size_t(n);
        at_ = std::min(size, filled_);
        std::memcpy(ptr, buffer_, at_);
        return ssize_t(at_);
    }

    ssize_t write(const char* ptr, size_t size) override {
        if (!is_writable()) return -1;
        ssize_t n;
        do {
            n = ::send(sock_, ptr, size, MSG_NOSIGNAL);
        } while (n < 0 && errno == EINTR);
        return n;
    }

    void get_remote_ip_and_port(std::string& ip, int& port) const override {
        address(::getpeername, ip, port);
    }
    void get_local_ip_and_port(std::string& ip, int& port) const override {
        address(::getsockname, ip, port);
    }
    int socket() const override { return sock_; }

  private:
    // Waits for `events` up to `seconds`, and while the headers are read, no later than
    // their bound.
    bool wait(short events, int seconds) const {
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        bool bounded = reading_headers_ && headers_by_ < until;
        if (bounded) until = headers_by_;
        for (;;) {
            auto left = std::chrono::ceil<std::chrono::milliseconds>(
                            until - std::chrono::steady_clock::now())
                            .count();
            if (left <= 0) break;
            pollfd p{sock_, events, 0};
            int r = ::poll(&p, 1, int(left));
            if (r > 0) return true;
            if (r < 0 && errno != EINTR) return false;
        }
        if (bounded) too_slow_ = true;
        return false;
    }
    template <typename Name>
    void address(Name name, std::string& ip, int& port) const {
        sockaddr_storage a{};
        socklen_t size = sizeof a;
        ip.clear();
        port = 0;
        if (name(sock_, reinterpret_cast<sockaddr*>(&a), &size) != 0) return;
        char host[NI_MAXHOST], service[NI_MAXSERV];
        if (::getnameinfo(reinterpret_cast<sockaddr*>(&a), size, host, sizeof host, service,
                          sizeof service, NI_NUMERICHOST | NI_NUMERICSERV) == 0) {
            ip = host;
            port = std::atoi(service);
        }
    }

    int sock_;
    const Limits& limits_;
    char buffer_[4096];
    size_t at_ = 0, filled_ = 0;
    std::chrono::steady_clock::time_point headers_by_{};
    bool reading_headers_ = false;
    mutable bool too_slow_ = false;
};

// The library's server with each connection served through a ConnectionStream.
class BoundedServer final : public httplib::Server {
  public:
    explicit BoundedServer(const Limits& limits) : limits_(limits) {}

  private:
    bool process_and_close_socket(int sock) override {
        ConnectionStream stream(sock, limits_);
        bool ok = false;
        // As the library does: up to its count of requests on one connection, each awaited
        // no longer than the keep-alive timeout, while the server runs.
        for (size_t left = keep_alive_max_count_; left > 0 && svr_sock_ != INVALID_SOCKET; --left) {
            if (!idle_until_readable(sock)) break;
            bool closed = false;
            stream.request_begins();
            ok = process_request(stream, left == 1, closed,
                                 [&stream](httplib::Request&) { stream.headers_read(); });
            if (!ok || closed || stream.headers_too_slow()) break;
        }
        ::shutdown(sock, SHUT_RDWR);
        ::close(sock);
        return ok;
    }
    // Whether the next request starts within the keep-alive timeout (looked for each
    // idle interval, so that a stopped server lets its connections go).
    bool idle_until_readable(int sock) {
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(keep_alive_timeout_sec_);
        while (svr_sock_ != INVALID_SOCKET) {
            pollfd p{sock, POLLIN, 0};
            int r = ::poll(&p, 1, 100);
            if (r > 0) return true;
            if (r < 0 && errno != EINTR) return false;
            if (std::chrono::steady_clock::now() >= until) return false;
        }
        return false;
    }
    const Limits& limits_;
};

} // namespace

std::string iso_time(int64_t t) {
    std::time_t tt = std::time_t(t);
    std::tm tm{};
    gmtime_r(&tt, &tm);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return text;
}

bool parse_time(const std::string& text, int64_t& t) {
    if (!text.empty() && text.size() <= 12 && digits_at(text, 0, text.size(), t)) return true;
    // YYYY-MM-DDTHH:MM:SSZ
    int64_t f[6];
    static const size_t at[6] = {0, 5, 8, 11, 14, 17}, size[6] = {4, 2, 2, 2, 2, 2};
    if (text.size() != 20 || text[4] != '-' || text[7] != '-' || text[10] != 'T' ||
        text[13] != ':' || text[16] != ':' || text[19] != 'Z')
        return false;
    for (int i = 0; i < 6; ++i)
        if (!digits_at(text, at[i], size[i], f[i])) return false;
    std::tm tm{};
    tm.tm_year = int(f[0]) - 1900;
    tm.tm_mon = int(f[1]) - 1;
    tm.tm_mday = int(f[2]);
    tm.tm_hour = int(f[3]);
    tm.tm_min = int(f[4]);
    tm.tm_sec = int(f[5]);
    if (tm.tm_mon > 11 || tm.tm_mday < 1 || tm.tm_mday > 31 || tm.tm_hour > 23 || tm.tm_min > 59 ||
        tm.tm_sec > 60)
        return false;
    t = int64_t(timegm(&tm));
    return true;
}

std::string sha256_hex(const std::string& bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &size, EVP_sha256(), nullptr);
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned int i = 0; i < size; ++i) {
        hex += digits[digest[i] >> 4];
        hex += digits[digest[i] & 15];
    }
    return hex;
}

int64_t now_seconds() { return int64_t(std::time(nullptr)); }

StorePool::Lease StorePool::take() {
    {
        std::lock_guard lock(mutex_);
        if (!free_.empty()) {
            auto s = std::move(free_.back());
            free_.pop_back();
            return Lease(*this, std::move(s));
        }
    }
    return Lease(*this, std::make_unique<Store>(database_));
}

void StorePool::put_back(std::unique_ptr<Store> s) {
    if (!s) return;
    std::lock_guard lock(mutex_);
    free_.push_back(std::move(s));
}

HallServer::HallServer(std::string database, std::string web_dir, Limits limits)
    : stores_(std::move(database)), web_dir_(std::move(web_dir)), limits_(limits),
      posts_(limits.posts_burst, limits.posts_per_second),
      gets_(limits.gets_burst, limits.gets_per_second),
      http_(std::make_unique<BoundedServer>(limits_)) {
    { auto first = stores_.take(); } // the schema brought up to date before the first request
    routes();
}

HallServer::~HallServer() = default;

int HallServer::bind(const std::string& host, int port) {
    if (port == 0) return http_->bind_to_any_port(host);
    return http_->bind_to_port(host, port) ? port : -1;
}

void HallServer::run() { http_->listen_after_bind(); }
void HallServer::stop() { http_->stop(); }

std::string HallServer::hall_json(int64_t page, int64_t since) {
    auto store = stores_.take();
    bool cacheable = since == 0 && size_t(page) <= cached_pages;
    int64_t generation = 0;
    if (cacheable) {
        generation = store->generation();
        std::lock_guard lock(cache_mutex_);
        if (generation == cache_generation_ && !cache_[size_t(page - 1)].empty())
            return cache_[size_t(page - 1)];
    }
    HallPage p = store->hall(page, per_page, since);
    json entries = json::array();
    int64_t rank = (page - 1) * per_page;
    for (const Entry& e : p.entries)
        entries.push_back(entry_json(e, ++rank));
    json j = {{"page", page},
              {"pages", std::max<int64_t>(1, (p.total + per_page - 1) / per_page)},
              {"per_page", per_page},
              {"total", p.total},
              {"entries", entries},
              {"verified_means", verified_means}};
    if (since) j["since"] = iso_time(since);
    std::string text = dump(j) + "\n";
    if (cacheable) {
        std::lock_guard lock(cache_mutex_);
        if (generation != cache_generation_) {
            cache_.assign(cached_pages, "");
            cache_generation_ = generation;
        }
        cache_[size_t(page - 1)] = text;
    }
    return text;
}

void HallServer::routes() {
    httplib::Server& s = *http_;
    s.set_tcp_nodelay(true);
    s.set_read_timeout(limits_.read_seconds, 0);
    s.set_write_timeout(limits_.write_seconds, 0);
    s.set_keep_alive_timeout(std::min(5, limits_.read_seconds));
    s.set_keep_alive_max_count(1000);
    s.set_payload_max_length(limits_.body_bytes);
    int threads = limits_.threads;
    s.new_task_queue = [threads] { return new httplib::ThreadPool(size_t(threads)); };
    s.set_default_headers({{"X-Content-Type-Options", "nosniff"},
                           {"Referrer-Policy", "same-origin"},
                           {"Cross-Origin-Resource-Policy", "same-origin"}});
    s.set_exception_handler([](const httplib::Request&, httplib::Response& res,
                               std::exception_ptr) {
        refuse(res, 503, "the hall cannot reach its store just now; try again later");
    });
    s.set_error_handler([](const httplib::Request&, httplib::Response& res) {
        if (!res.body.empty()) return;
        if (res.status == 413)
            refuse(res, 413, "the recording is larger than the hall takes");
        else if (res.status == 404)
            refuse(res, 404, "no such page");
    });
    // Each client address has its own allowance of requests.
    s.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
        double retry = 0;
        TokenBuckets& bucket = req.method == "POST" ? posts_ : gets_;
        if (bucket.take(req.remote_addr, retry)) return httplib::Server::HandlerResponse::Unhandled;
        res.set_header("Retry-After", std::to_string(int64_t(std::ceil(retry))));
        refuse(res, 429, "too many requests from this address; try again later");
        return httplib::Server::HandlerResponse::Handled;
    });

    s.Post("/api/recordings", [this](const httplib::Request& req, httplib::Response& res,
                                     const httplib::ContentReader& read) {
        if (!same_origin(req)) return refuse(res, 403, "only the hall's own page may send");
        // A body refused part way is not read on: the connection ends with the answer.
        auto refuse_body = [&res](int status, const std::string& why) {
            res.set_header("Connection", "close");
            refuse(res, status, why);
        };
        if (req.has_header("Content-Length")) {
            std::string length = req.get_header_value("Content-Length");
            if (length.size() > 12 || std::stoull("0" + length) > limits_.body_bytes)
                return refuse_body(413, "the recording is larger than the hall takes");
        }
        std::string body;
        bool over = false, slow = false;
        auto start = std::chrono::steady_clock::now();
        auto deadline = start + std::chrono::seconds(limits_.body_seconds);
        // Bodies sent with Content-Encoding arrive here inflated; each is counted as it comes.
        bool whole = read([&](const char* data, size_t size) {
            if (body.size() + size > limits_.recording_bytes) return !(over = true);
            if (std::chrono::steady_clock::now() > deadline) return !(slow = true);
            body.append(data, size);
            return true;
        });
        if (over) return refuse_body(413, "the recording is larger than the hall takes");
        if (slow) return refuse_body(408, "the recording took too long to arrive");
        if (!whole) return refuse_body(400, "the recording did not arrive whole");
        if (is_gzip(body)) {
            std::string inflated;
            if (!gunzip(body, limits_.recording_bytes, inflated, over))
                return over ? refuse(res, 413, "the recording is larger than the hall takes")
                            : refuse(res, 400, "the gzip stream is damaged");
            body = std::move(inflated);
        }
        if (body.rfind("snarlwyrm recording ", 0) != 0)
            return refuse(res, 400, "this is not a recording of a session");
        std::string hash = sha256_hex(body);
        Submitted sent;
        try {
            sent = stores_.take()->submit(hash, body, now_seconds(), limits_.max_queued);
        } catch (const Store::QueueFull&) {
            res.set_header("Retry-After", "60");
            return refuse(res, 503, "the hall has too many recordings waiting; try again later");
        }
        if (!sent.known && on_queued_) on_queued_();
        auto store = stores_.take();
        auto info = store->recording(sent.id);
        json j = recording_json(*info, *store);
        j["known"] = sent.known;
        res.set_header("Location", "/api/recordings/" + std::to_string(sent.id));
        answer(res, sent.known ? 200 : 201, j);
    });
    s.Get(R"(/api/recordings/([0-9]{1,15})\.rec)",
          [this](const httplib::Request& req, httplib::Response& res) {
              auto bytes = stores_.take()->recording_bytes(std::stoll(req.matches[1]));
              if (!bytes) return refuse(res, 404, "no such recording");
              res.set_header("Content-Disposition",
                             "attachment; filename=\"hall-" + std::string(req.matches[1]) +
                                 ".rec\"");
              res.set_header("Cache-Control", "public, max-age=31536000, immutable");
              res.set_content(*bytes, "application/octet-stream");
          });
    s.Get(R"(/api/recordings/([0-9]{1,15}))",
          [this](const httplib::Request& req, httplib::Response& res) {
              auto store = stores_.take();
              auto info = store->recording(std::stoll(req.matches[1]));
              if (!info) return refuse(res, 404, "no such recording");
              res.set_header("Cache-Control", "no-store");
              answer(res, 200, recording_json(*info, *store));
          });
    s.Get("/api/hall", [this](const httplib::Request& req, httplib::Response& res) {
        int64_t page = 1, since = 0;
        if (req.has_param("page")) {
            std::string p = req.get_param_value("page");
            if (p.empty() || p.size() > 7 || !digits_at(p, 0, p.size(), page) || page < 1)
                return refuse(res, 400, "page: a number from 1");
        }
        if (req.has_param("since") && !parse_time(req.get_param_value("since"), since))
            return refuse(res, 400, "since: YYYY-MM-DDTHH:MM:SSZ or seconds since 1970");
        res.set_header("Cache-Control", "no-cache");
        res.set_content(hall_json(page, since), "application/json");
    });
    if (!web_dir_.empty()) s.set_mount_point("/", web_dir_);
}

} // namespace hall
