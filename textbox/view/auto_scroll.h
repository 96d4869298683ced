#pragma once

namespace velgor {

// How long, in ms, a drag held `beyond` pixels outside the view waits before
// it scrolls on by a step: Qt's text boxes wait 4900 / d² ms, with d at least
// 7, so 100 ms just outside and no wait at all from 71 px on; the farther out,
// the faster the selection grows.
constexpr int AutoScrollInterval(int beyond) {
    const int distance = beyond < 7 ? 7 : beyond;
    return 4900 / (distance * distance);
}

}  // namespace velgor
