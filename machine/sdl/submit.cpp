// snarlwyrm --submit (submit.h), through libcurl.
#include "machine/sdl/submit.h"

#include <curl/curl.h>

#include <chrono>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "machine/core/host_files.h"

namespace machine::sdl {
namespace {

using nlohmann::json;

constexpr size_t largest_recording = 16 << 20; // what a hall takes
constexpr size_t largest_answer = 1 << 20;
constexpr int seconds_to_wait = 120;

struct Answer {
    long status = 0;
    std::string body;
    std::string error;
};

size_t collect(char* data, size_t size, size_t n, void* to) {
    auto* a = static_cast<Answer*>(to);
    if (a->body.size() + size * n > largest_answer) return 0;
    a->body.append(data, size * n);
    return size * n;
}

// One request: GET, or POST of `body`.
Answer ask(const std::string& url, const std::string* body) {
    Answer a;
    CURL* c = curl_easy_init();
    if (!c) {
        a.error = "libcurl cannot start";
        return a;
    }
    char error[CURL_ERROR_SIZE] = "";
    curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/octet-stream");
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, 15L);
    curl_easy_setopt(c, CURLOPT_TIMEOUT, 60L);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &a);
    curl_easy_setopt(c, CURLOPT_USERAGENT, "snarlwyrm --submit");
    if (body) {
        curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers);
        curl_easy_setopt(c, CURLOPT_POSTFIELDS, body->data());
        curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(body->size()));
    }
    CURLcode rc = curl_easy_perform(c);
    if (rc != CURLE_OK)
        a.error = error[0] ? error : curl_easy_strerror(rc);
    else
        curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &a.status);
    curl_slist_free_all(headers);
    curl_easy_cleanup(c);
    return a;
}

bool parse(const Answer& a, json& j) {
    j = json::parse(a.body, nullptr, false);
    return j.is_object();
}

std::string text(const json& j, const char* key) {
    return j.contains(key) && j[key].is_string() ? j[key].get<std::string>() : "";
}

} // namespace

int submit(const std::string& file, const std::string& given_url) {
    std::string url = given_url.empty() ? "http://localhost:8080/" : given_url;
    if (url.back() != '/') url += '/';
    // Only a plain file, opened without waiting (a pipe is refused, never waited on), and
    // no more of it than a hall takes.
    std::string bytes;
    core::host_files::Failure why;
    if (!core::host_files::read_whole(file, largest_recording, bytes, why)) {
        std::fprintf(stderr, "snarlwyrm: cannot read %s (%s)\n", file.c_str(), why.words.c_str());
        return 2;
    }
    if (bytes.rfind("snarlwyrm recording ", 0) != 0) {
        std::fprintf(stderr, "snarlwyrm: %s is not a recording of a session\n", file.c_str());
        return 2;
    }
    std::printf("Sending %s to %s: %zu bytes, the inputs of one session and the high-score "
                "table it began with\n",
                file.c_str(), url.c_str(), bytes.size());
    std::fflush(stdout);
    curl_global_init(CURL_GLOBAL_DEFAULT);
    struct Cleanup {
        ~Cleanup() { curl_global_cleanup(); }
    } cleanup;
    Answer sent = ask(url + "api/recordings", &bytes);
    json state;
    if (!sent.error.empty() || !parse(sent, state)) {
        std::fprintf(stderr, "snarlwyrm: not sent: %s\n",
                     sent.error.empty() ? "the answer is not the hall's" : sent.error.c_str());
        return 2;
    }
    if (sent.status != 200 && sent.status != 201) {
        std::printf("Not taken (%ld): %s\n", sent.status, text(state, "reason").c_str());
        return sent.status == 400 || sent.status == 413 ? 1 : 2;
    }
    if (!state["id"].is_number_integer()) {
        std::fprintf(stderr, "snarlwyrm: the answer is not the hall's\n");
        return 2;
    }
    std::string id = std::to_string(state["id"].get<long long>());
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds_to_wait);
    while (text(state, "state") == "queued") {
        if (std::chrono::steady_clock::now() > until) {
            std::printf("Sent; not verified yet. Its state: %sapi/recordings/%s\n", url.c_str(),
                        id.c_str());
            return 2;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        Answer now = ask(url + "api/recordings/" + id, nullptr);
        if (!now.error.empty() || now.status != 200 || !parse(now, state)) {
            std::fprintf(stderr, "snarlwyrm: no answer about recording %s: %s\n", id.c_str(),
                         now.error.empty() ? "the answer is not the hall's" : now.error.c_str());
            return 2;
        }
    }
    if (text(state, "state") != "verified") {
        std::printf("Refused: %s\n", text(state, "reason").c_str());
        return 1;
    }
    std::string made;
    for (const json& e : state.value("entries", json::array())) {
        std::ostringstream one;
        one << text(e, "name") << " " << e.value("score", 0) << " (place " << e.value("place", 0)
            << " in the table, " << e.value("hall_rank", 0) << " in the hall)";
        made += (made.empty() ? "" : "; ") + one.str();
    }
    std::printf("Verified: %s. Recording %s: %sapi/recordings/%s.rec\n",
                made.empty() ? "the game made no entry" : made.c_str(), id.c_str(), url.c_str(),
                id.c_str());
    return 0;
}

} // namespace machine::sdl
