// line-to-pixel CONSOLE [FRAMES] [FLOOD_SECONDS]: latency from a state frame's last byte written on
// the line to the key's colour drawn on the X server, for the real console program under an X
// display (Xvfb). The program plays the switch on a pseudo-terminal, starts the console on it,
// then for each frame writes it and polls the pixel inside key 3 of page 1 until it shows the new
// colour. With FLOOD_SECONDS, other ports' state frames fill the rest of the line at 2400 baud
// meanwhile, and the console's resident memory is sampled every ten seconds.
// Prints p50 / p99 / max, and the memory samples.
#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Key 3 of page 1 at 1024x768: design place 5022, 840 twips; a point clear of its caption.
constexpr int kPixelX = 5022 / 15 + 6;
constexpr int kPixelY = 840 / 15 + 5;
constexpr std::uint32_t kIdleColour = 0x9FADBD;  // state 0
constexpr std::uint32_t kTalkColour = 0xFFFF00;  // state 37
constexpr int kFrameBytes = 6;
constexpr auto kByteTime = std::chrono::microseconds(1000000 * 10 / 2400);

std::mutex lineMutex;

void writeFrame(int fd, std::uint8_t port, std::uint8_t state) {
    const std::uint8_t frame[kFrameBytes] = {
        0xF9,  0,   static_cast<std::uint8_t>(port / 10), static_cast<std::uint8_t>(port % 10),
        state, 0xFF};
    std::lock_guard lock(lineMutex);
    if (::write(fd, frame, sizeof frame) != sizeof frame) std::perror("write");
}

std::uint32_t pixel(xcb_connection_t* c, xcb_window_t root) {
    auto* reply = xcb_get_image_reply(
        c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, root, kPixelX, kPixelY, 1, 1, ~0U), nullptr);
    if (!reply) return 0;
    std::uint32_t value = 0;
    std::memcpy(&value, xcb_get_image_data(reply), 4);
    std::free(reply);
    return value & 0xFFFFFF;
}

long residentKb(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    return -1;
}

double percentile(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    return v[static_cast<std::size_t>(p * (v.size() - 1) + 0.5)];
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: line-to-pixel CONSOLE [FRAMES] [FLOOD_SECONDS]\n");
        return 2;
    }
    const int frames = argc > 2 ? std::max(10, std::atoi(argv[2])) : 500;
    const int floodSeconds = argc > 3 ? std::atoi(argv[3]) : 0;

    int master = -1;
    int slave = -1;
    char name[256] = {};
    if (::openpty(&master, &slave, name, nullptr, nullptr) != 0) return 1;
    termios raw{};
    ::tcgetattr(slave, &raw);
    ::cfmakeraw(&raw);
    ::tcsetattr(slave, TCSANOW, &raw);

    char dataDir[] = "/tmp/line-to-pixel-XXXXXX";
    if (!::mkdtemp(dataDir)) return 1;
    {
        std::ofstream ini(std::string(dataDir) + "/console.ini");
        ini << "[serial]\nport1=" << name << "\n";
    }
    const pid_t console = ::fork();
    if (console == 0) {
        ::execl(argv[1], argv[1], "--data-dir", dataDir, static_cast<char*>(nullptr));
        std::_Exit(127);
    }

    xcb_connection_t* x = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(x)) {
        std::fprintf(stderr, "no X display\n");
        ::kill(console, SIGTERM);
        return 1;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(x)).data->root;

    // The keyboard is up once the key shows the idle colour after a first idle frame.
    const auto waitColour = [&](std::uint32_t colour, std::chrono::milliseconds limit) {
        const auto until = Clock::now() + limit;
        while (Clock::now() < until)
            if (pixel(x, root) == colour) return true;
        return false;
    };
    bool ready = false;
    for (int i = 0; i < 100 && !ready; ++i) {
        writeFrame(master, 3, 0);
        ready = waitColour(kIdleColour, std::chrono::milliseconds(100));
    }
    if (!ready) {
        std::fprintf(stderr, "the key never showed; pixel %06X\n", pixel(x, root));
        ::kill(console, SIGTERM);
        return 1;
    }

    // Drains what the console writes, so that its output never blocks.
    std::atomic<bool> running{true};
    std::thread drain([&] {
        char buf[256];
        while (running) {
            if (::read(master, buf, sizeof buf) <= 0) std::this_thread::sleep_for(kByteTime);
        }
    });
    ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);

    // Other ports' frames, back to back at the line rate, for the length of the flood.
    std::thread flood;
    std::vector<long> memory;
    if (floodSeconds > 0) {
        flood = std::thread([&] {
            const auto end = Clock::now() + std::chrono::seconds(floodSeconds);
            auto next = Clock::now();
            int i = 0;
            while (Clock::now() < end && running) {
                const std::uint8_t port = static_cast<std::uint8_t>(10 + i % 70);
                writeFrame(master, port, static_cast<std::uint8_t>(i % 2 ? 0 : 37));
                ++i;
                next += kByteTime * kFrameBytes;
                std::this_thread::sleep_until(next);
            }
        });
    }

    std::vector<double> latencies;
    std::mt19937 rng(20261216);
    std::uint8_t state = 0;
    const auto started = Clock::now();
    auto nextSample = started;
    while (static_cast<int>(latencies.size()) < frames ||
           (floodSeconds > 0 && Clock::now() - started < std::chrono::seconds(floodSeconds))) {
        if (Clock::now() >= nextSample) {
            memory.push_back(residentKb(console));
            nextSample += std::chrono::seconds(10);
        }
        state = state == 0 ? 37 : 0;
        const std::uint32_t expected = state == 0 ? kIdleColour : kTalkColour;
        writeFrame(master, 3, state);
        const auto written = Clock::now();
        if (!waitColour(expected, std::chrono::milliseconds(5000))) {
            std::fprintf(stderr, "frame %zu not drawn within 5 s\n", latencies.size());
            break;
        }
        latencies.push_back(
            std::chrono::duration<double, std::milli>(Clock::now() - written).count());
        std::this_thread::sleep_for(
            std::chrono::milliseconds(std::uniform_int_distribution<int>(20, 120)(rng)));
    }
    running = false;
    if (flood.joinable()) flood.join();
    memory.push_back(residentKb(console));
    ::kill(console, SIGKILL);
    ::waitpid(console, nullptr, 0);
    drain.join();
    xcb_disconnect(x);

    if (latencies.empty()) return 1;
    std::printf("frames %zu%s  p50 %.1f ms  p99 %.1f ms  max %.1f ms  over 50 ms: %ld\n",
                latencies.size(), floodSeconds > 0 ? " (flooded line)" : " (idle line)",
                percentile(latencies, 0.5), percentile(latencies, 0.99),
                *std::max_element(latencies.begin(), latencies.end()),
                static_cast<long>(std::count_if(latencies.begin(), latencies.end(),
                                                [](double v) { return v > 50.0; })));
    std::printf("resident kB:");
    for (long kb : memory) std::printf(" %ld", kb);
    std::printf("\n");
    return 0;
}
