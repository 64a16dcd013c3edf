// The trackball camera.
#include "trackball.h"

#include <cmath>

namespace {

// Turns mouse events into a view matrix. FeedTrackball compares the buttons with their previous
// state, calls buttonDown or buttonUp for a change, then motion, which hands the cursor to the
// active drags. The drags measure from the shared lastX and lastY and then move them to the
// cursor, so buttonDown has to set them first, and reset has to supply a non-zero width and height
// before a drag divides by them. viewMatrix combines the translation, pivot and rotation that
// result.
uint32_t modeOf(int button) {
    switch (button) {
    case TrackballCamera::Left:
        return TrackballCamera::Rotate;
    case TrackballCamera::Middle:
        return TrackballCamera::Zoom;
    case TrackballCamera::Right:
        return TrackballCamera::Pan;
    default:
        // Zero holds no mode bit: buttonDown ignores such a button and buttonUp clears nothing.
        return 0;
    }
}

// p ⊗ q
TrackballQuaternion multiply(const TrackballQuaternion& p, const TrackballQuaternion& q) {
    return {p.w * q.x + p.x * q.w + p.y * q.z - p.z * q.y, p.w * q.y - p.x * q.z + p.y * q.w + p.z * q.x,
            p.w * q.z + p.x * q.y - p.y * q.x + p.z * q.w, p.w * q.w - p.x * q.x - p.y * q.y - p.z * q.z};
}

using Matrix = std::array<float, 16>; // row by row, for column vectors

Matrix translationMatrix(const TrackballVector& v) {
    return {1, 0, 0, v.x, 0, 1, 0, v.y, 0, 0, 1, v.z, 0, 0, 0, 1};
}

// Needs a unit quaternion, since nothing here divides by its length. A quarter turn about y, (0,
// 0.707, 0, 0.707), gives the first row 0, 0, 1, 0.
Matrix rotationMatrix(const TrackballQuaternion& q) {
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    return {1 - 2 * (y * y + z * z),
            2 * (x * y - z * w),
            2 * (x * z + y * w),
            0,
            2 * (x * y + z * w),
            1 - 2 * (x * x + z * z),
            2 * (y * z - x * w),
            0,
            2 * (x * z - y * w),
            2 * (y * z + x * w),
            1 - 2 * (x * x + y * y),
            0,
            0,
            0,
            0,
            1};
}

Matrix operator*(const Matrix& a, const Matrix& b) {
    Matrix product{};
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            float sum = 0; // each partial sum is rounded to float
            for (int k = 0; k < 4; ++k)
                sum += a[4 * r + k] * b[4 * k + c];
            product[4 * r + c] = sum;
        }
    }
    return product;
}

} // namespace

void TrackballCamera::reset(int newWidth, int newHeight) {
    width = newWidth;
    height = newHeight;
    translation = {0, 0, -resetDistance};
    pivot = {0, 0, 0};
}

void TrackballCamera::buttonDown(int button, int x, int y) {
    const uint32_t mode = modeOf(button);
    if (mode == 0)
        return;
    // Modes add up, so a second button joins a running drag, and the new press becomes the start
    // point for both.
    modes |= mode;
    lastX = x;
    lastY = y;
}

void TrackballCamera::buttonUp(int button) {
    modes &= ~modeOf(button);
}

void TrackballCamera::motion(int x, int y) {
    if (modes & Pan)
        pan(x, y);
    if (modes & Rotate)
        rotate(x, y);
    if (modes & Zoom)
        zoom(x, y);
}

void TrackballCamera::rotate(int x, int y) {
    // A drag across the full width turns by 3 radians; 100 pixels of 1024 give about 0.293.
    const float a = 3.0f * float(x - lastX) / float(width);
    const float b = 3.0f * float(y - lastY) / float(height);
    lastX = x;
    lastY = y;
    const float s = a * a + b * b;
    // Keeps theta away from zero in the divisions below. The negated test also returns when s is
    // not a number.
    if (!(s > 1e-10))
        return; // the identity step
    const float theta = std::sqrt(s);
    const float half = std::sin(theta / 2);
    const TrackballQuaternion step{half * b / theta, half * a / theta, 0.0f, std::cos(theta / 2)};
    // On the left: the square turns about axes fixed to the screen.
    rotation = multiply(step, rotation);
}

void TrackballCamera::pan(int x, int y) {
    // The pan grows with the distance: at translation.z = -1 the factor is 0.75, so a drag across
    // the full width moves the square by 0.75.
    const float k = 0.375f * (std::fabs(translation.z) + 1);
    translation.x += k * float(x - lastX) / float(width);
    translation.y -= k * float(y - lastY) / float(height); // screen y grows downwards
    lastX = x;
    lastY = y;
}

void TrackballCamera::zoom(int x, int y) {
    const float k = 1.5f * (std::fabs(translation.z) + 1);
    // Divided by the width, not the height: the zoom speed is the same in any window shape.
    translation.z -= k * float(y - lastY) / float(width);
    lastX = x;
    lastY = y;
}

std::array<float, 16> TrackballCamera::viewMatrix() const {
    const TrackballVector minusPivot{-pivot.x, -pivot.y, -pivot.z};
    // Read from the right: the pivot goes to the origin, the turn happens there, the pivot goes
    // back, and the translation comes last.
    const Matrix m = translationMatrix(translation) * translationMatrix(pivot) * rotationMatrix(rotation) *
                     translationMatrix(minusPivot);
    Matrix transposed{};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            transposed[4 * c + r] = m[4 * r + c];
    return transposed;
}

void FeedTrackball(TrackballCamera& camera, TrackballButtons& previous, bool leftDown, bool rightDown,
                   bool middleDown, int x, int y) {
    if (leftDown && rightDown) {
        // If left was already held, this event ends Rotate and starts Zoom; letting go of right
        // then ends Zoom and starts Rotate again.
        middleDown = true;
        leftDown = false;
        rightDown = false;
    }
    struct {
        bool now;
        // A reference, so the assignment at the end of the loop updates the caller's record for
        // the next event.
        bool& before;
        int code;
    } buttons[] = {{leftDown, previous.left, TrackballCamera::Left},
                   {rightDown, previous.right, TrackballCamera::Right},
                   {middleDown, previous.middle, TrackballCamera::Middle}};
    for (auto& button : buttons) {
        if (button.now && !button.before)
            camera.buttonDown(button.code, x, y);
        else if (!button.now && button.before)
            camera.buttonUp(button.code);
        button.before = button.now;
    }
    camera.motion(x, y);
}
