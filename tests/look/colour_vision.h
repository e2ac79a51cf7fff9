// What a colour looks like to a dichromat, and how far apart two colours look: the simulation of
// Machado, Oliveira and Fernandes (2009) at full severity, applied in linear RGB, and CIEDE2000
// in CIELAB under D65.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>

#include "look/scheme.h"

namespace colour_vision {

// Takes a packed RGB colour to the Lab coordinates a viewer of the given vision perceives, and
// measures how far apart two such results lie. Each colour goes through linearOf, simulate and
// labOf in that order, which seenAs chains; distance does this for both colours and hands the
// results to deltaE2000. The order matters, because the simulation matrices and the weights in
// labOf hold for linear light, not for the gamma-coded bytes. The functions share no state.
enum class Vision { Normal, Protanopia, Deuteranopia };
constexpr std::array<Vision, 3> kVisions = {Vision::Normal, Vision::Protanopia,
                                            Vision::Deuteranopia};

inline const char* visionName(Vision v) {
    switch (v) {
        case Vision::Protanopia:
            return "protanopia";
        case Vision::Deuteranopia:
            return "deuteranopia";
        case Vision::Normal:
            break;
    }
    return "normal";
}

using Linear = std::array<double, 3>;

struct Lab {
    double l = 0;
    double a = 0;
    double b = 0;
};

// Undoes the sRGB transfer curve for a channel of 0 to 255. Dark values take the straight segment:
// 10 gives 0.0392 and is divided, while 11 gives 0.0431 and goes through the power.
inline double linearChannel(int v) {
    const double c = v / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

inline Linear linearOf(look::Rgb rgb) {
    return {linearChannel((rgb >> 16) & 0xFF), linearChannel((rgb >> 8) & 0xFF),
            linearChannel(rgb & 0xFF)};
}

inline Linear simulate(const Linear& c, Vision vision) {
    using Matrix = std::array<std::array<double, 3>, 3>;
    static constexpr Matrix kProtanopia = {{{0.152286, 1.052583, -0.204868},
                                            {0.114503, 0.786281, 0.099216},
                                            {-0.003882, -0.048116, 1.051998}}};
    static constexpr Matrix kDeuteranopia = {{{0.367322, 0.860646, -0.227968},
                                              {0.280085, 0.672501, 0.047413},
                                              {-0.011820, 0.042940, 0.968881}}};
    if (vision == Vision::Normal) return c;
    const Matrix& m = vision == Vision::Protanopia ? kProtanopia : kDeuteranopia;
    Linear out{};
    // The matrices have negative entries and entries above 1, so a saturated colour can leave the
    // displayable range. Pure green under protanopia gives a red of 1.052583, cut to 1, and pure
    // blue gives -0.204868, raised to 0.
    for (int i = 0; i < 3; ++i)
        out[i] = std::clamp(m[i][0] * c[0] + m[i][1] * c[1] + m[i][2] * c[2], 0.0, 1.0);
    return out;
}

inline Lab labOf(const Linear& c) {
    const double x = 0.4124 * c[0] + 0.3576 * c[1] + 0.1805 * c[2];
    const double y = 0.2126 * c[0] + 0.7152 * c[1] + 0.0722 * c[2];
    const double z = 0.0193 * c[0] + 0.1192 * c[1] + 0.9505 * c[2];
    // The cube root is too steep near black, so ratios up to about 0.00886 take a straight line
    // instead. White has a ratio of about 1 on each axis, which gives an l of 100 and an a and b
    // close to 0.
    const auto f = [](double t) {
        return t > 216.0 / 24389.0 ? std::cbrt(t) : (24389.0 / 27.0 * t + 16.0) / 116.0;
    };
    const double fx = f(x / 0.95047);
    const double fy = f(y / 1.0);
    const double fz = f(z / 1.08883);
    return {116.0 * fy - 16.0, 500.0 * (fx - fy), 200.0 * (fy - fz)};
}

inline Lab seenAs(look::Rgb rgb, Vision vision) { return labOf(simulate(linearOf(rgb), vision)); }

inline double deltaE2000(const Lab& p, const Lab& q) {
    constexpr double kPi = 3.14159265358979323846;
    const auto rad = [](double deg) { return deg * kPi / 180.0; };
    const auto deg = [](double r) { return r * 180.0 / kPi; };
    const double c1 = std::hypot(p.a, p.b);
    const double c2 = std::hypot(q.a, q.b);
    const double cMean = (c1 + c2) / 2;
    // Stretches the a axis for colours of low chroma: g is 0.5 when both are grey and falls
    // towards 0 as the mean chroma rises well past 25.
    const double g =
        0.5 * (1 - std::sqrt(std::pow(cMean, 7) / (std::pow(cMean, 7) + std::pow(25.0, 7))));
    const double a1 = (1 + g) * p.a;
    const double a2 = (1 + g) * q.a;
    const double c1p = std::hypot(a1, p.b);
    const double c2p = std::hypot(a2, q.b);
    const auto hue = [&](double b, double a) {
        if (a == 0 && b == 0) return 0.0;
        double h = deg(std::atan2(b, a));
        return h < 0 ? h + 360 : h;
    };
    const double h1 = hue(p.b, a1);
    const double h2 = hue(q.b, a2);
    const double dL = q.l - p.l;
    const double dC = c2p - c1p;
    double dh = 0;
    // Takes the shorter way round the hue circle: from 350 to 10 degrees the difference is -340,
    // which becomes 20. A grey has no hue, so dh stays 0 if either colour is one.
    if (c1p * c2p != 0) {
        dh = h2 - h1;
        if (dh > 180) dh -= 360;
        if (dh < -180) dh += 360;
    }
    const double dH = 2 * std::sqrt(c1p * c2p) * std::sin(rad(dh / 2));
    const double lMean = (p.l + q.l) / 2;
    const double cpMean = (c1p + c2p) / 2;
    // The plain sum serves when one colour is grey: its hue is 0, so the sum is the other's hue.
    // Otherwise the mean must lie on the shorter arc: 350 and 10 give (360 - 360) / 2 = 0, not
    // 180.
    double hMean = h1 + h2;
    if (c1p * c2p != 0) {
        if (std::abs(h1 - h2) <= 180)
            hMean = (h1 + h2) / 2;
        else
            hMean = h1 + h2 < 360 ? (h1 + h2 + 360) / 2 : (h1 + h2 - 360) / 2;
    }
    const double t = 1 - 0.17 * std::cos(rad(hMean - 30)) + 0.24 * std::cos(rad(2 * hMean)) +
                     0.32 * std::cos(rad(3 * hMean + 6)) - 0.20 * std::cos(rad(4 * hMean - 63));
    const double dTheta = 30 * std::exp(-std::pow((hMean - 275) / 25, 2));
    const double rc =
        2 * std::sqrt(std::pow(cpMean, 7) / (std::pow(cpMean, 7) + std::pow(25.0, 7)));
    const double sl = 1 + 0.015 * std::pow(lMean - 50, 2) / std::sqrt(20 + std::pow(lMean - 50, 2));
    const double sc = 1 + 0.045 * cpMean;
    const double sh = 1 + 0.015 * cpMean * t;
    const double rt = -std::sin(rad(2 * dTheta)) * rc;
    return std::sqrt(std::pow(dL / sl, 2) + std::pow(dC / sc, 2) + std::pow(dH / sh, 2) +
                     rt * (dC / sc) * (dH / sh));
}

// How far apart two colours look to a person of the given vision.
inline double distance(look::Rgb a, look::Rgb b, Vision vision) {
    return deltaE2000(seenAs(a, vision), seenAs(b, vision));
}

}  // namespace colour_vision
