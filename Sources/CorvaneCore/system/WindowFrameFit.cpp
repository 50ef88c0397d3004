/*
 * Works out each axis on its own: the accepted length is centred on the target, rounded, then held
 * inside the usable area when one is given.
 */
#include "CorvaneCore/system/WindowFrameFit.hpp"

#include <algorithm>
#include <cmath>

namespace corvane::WindowFrameFit {
namespace {

// One axis: the centred origin kept inside [areaMin, areaMax].
double fitAxis(double centredOrigin, double length, double areaMin, double areaMax) {
    // Has to precede the clamp: for a length of 1200 in an area from 0 to 1000, the clamp would
    // yield -200.
    if (length >= areaMax - areaMin) return areaMin;
    return std::min(std::max(centredOrigin, areaMin), areaMax - length);
}

}  // namespace

Rect fittedFrame(Size acceptedSize, const Rect& target, const std::optional<Rect>& usableArea) {
    const double midX = target.minX() + target.width() / 2;
    const double midY = target.minY() + target.height() / 2;
    double x = std::round(midX - acceptedSize.width / 2);
    double y = std::round(midY - acceptedSize.height / 2);
    if (usableArea) {
        // With an area from 0 to 1000, a length of 400 centred at 700 moves back to 600.
        x = fitAxis(x, acceptedSize.width, usableArea->minX(), usableArea->maxX());
        y = fitAxis(y, acceptedSize.height, usableArea->minY(), usableArea->maxY());
    }
    return Rect(x, y, acceptedSize.width, acceptedSize.height);
}

}  // namespace corvane::WindowFrameFit
