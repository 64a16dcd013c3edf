// The trackball camera: mouse drags turn, pan and zoom the view of the square.
#pragma once

#include <array>
#include <cstdint>

struct TrackballVector {
    float x, y, z;
};

// x, y, z, then the scalar part w.
struct TrackballQuaternion {
    float x, y, z, w;
};

class TrackballCamera {
  public:
    enum Button { Left = 1, Middle = 2, Right = 3 };
    enum Mode : uint32_t { Pan = 1, Rotate = 2, Zoom = 4 };

    // Stores the drawing area's size and puts the square back at resetDistance, centred;
    // the rotation stays.
    void reset(int newWidth, int newHeight);
    void buttonDown(int button, int x, int y);
    void buttonUp(int button);
    // Applies the active drags for the cursor at (x, y): pan, then rotate, then zoom; only the
    // first of them sees a non-zero delta.
    void motion(int x, int y);
    // The view transform in row-vector form (translation at indices 12 to 14): the transpose
    // of M = T(translation) T(pivot) R(rotation) T(-pivot).
    std::array<float, 16> viewMatrix() const;

    int32_t width = 0;
    int32_t height = 0;
    int32_t lastX = 0;
    int32_t lastY = 0;
    uint32_t modes = 0;
    TrackballVector translation{0, 0, 0};
    TrackballVector pivot{0, 0, 0};
    TrackballQuaternion rotation{0, 0, 0, 1};
    float resetDistance = 1.0f;

  private:
    void rotate(int x, int y);
    void pan(int x, int y);
    void zoom(int x, int y);
};

// The previous down state of the three buttons, as the mouse callback remembers it.
struct TrackballButtons {
    bool left = false;
    bool right = false;
    bool middle = false;
};

// One mouse event: left and right together count as the middle button alone; presses and
// releases start and end drags, then every event moves the cursor.
void FeedTrackball(TrackballCamera& camera, TrackballButtons& previous, bool leftDown, bool rightDown,
                   bool middleDown, int x, int y);
