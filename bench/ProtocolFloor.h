#pragma once

// The least time a transfer can take: the protocol's fixed waits plus the line time of every
// byte. Benchmarks print their times beside it.
namespace bench {

// Fixed waits of one transfer: reset 450 ms, sync loop 20 ms plus one empty 100 ms device
// read, 500 ms after RTS off, 350 ms around the baud switch, 50 ms after "*R"/"*W" and
// 32 x 1 ms between blocks.
constexpr double kFixedWaitsMs = 450 + 20 + 100 + 500 + 350 + 50 + 32;
constexpr int kBitsPerByte = 10;

inline double LineMs(double bytes, double baud) {
    return bytes * kBitsPerByte * 1000.0 / baud;
}

// Bytes at 9600: the ready byte, FF AA 85 and A5. At the user's rate: "*C", 8E 0F, the command,
// then 512 bytes (read) or 512 bytes and their 512 echoes (write).
inline double FloorMs(char op, double baud) {
    double handshake = LineMs(1 + 3 + 1, 9600);
    double data = op == 'R' ? 512 : 1024;
    return kFixedWaitsMs + handshake + LineMs(2 + 2 + 2 + data, baud);
}

}  // namespace bench
