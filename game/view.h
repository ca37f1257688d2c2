// The size of the picture every scene draws, in pixels: the game's render target, the screen
// projection and the camera's view of a stage. Play code tests "in view" by the half sizes around
// the camera centre.
#pragma once

constexpr int kViewWidth = 400;
constexpr int kViewHeight = 224;
constexpr float kViewHalfWidth = kViewWidth / 2.0f;
constexpr float kViewHalfHeight = kViewHeight / 2.0f;
