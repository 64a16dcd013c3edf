// The trackball camera: drags, their order, reset, and the view matrix.
#include "trackball.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Drives the camera with simulated mouse events and checks the rotation, translation and view
// matrix that result. Each test starts from a camera reset to 1024 x 768. An event carries the
// whole button state rather than a change, and the buttons member lasts from one event to the
// next, so that a press can be told from a move. The event that presses a button only sets the
// starting position, so a drag takes at least two events and their order matters.
class Trackball : public ::testing::Test {
  protected:
    void SetUp() override { camera.reset(1024, 768); }
    // One mouse event with the given buttons down.
    void event(bool left, bool right, bool middle, int x, int y) {
        FeedTrackball(camera, buttons, left, right, middle, x, y);
    }
    // Compares the components themselves, so a quaternion of opposite sign fails here although it
    // stands for the same rotation.
    void expectRotation(float x, float y, float z, float w) {
        EXPECT_NEAR(camera.rotation.x, x, 1e-6f);
        EXPECT_NEAR(camera.rotation.y, y, 1e-6f);
        EXPECT_NEAR(camera.rotation.z, z, 1e-6f);
        EXPECT_NEAR(camera.rotation.w, w, 1e-6f);
    }
    void expectTranslation(float x, float y, float z) {
        EXPECT_FLOAT_EQ(camera.translation.x, x);
        EXPECT_FLOAT_EQ(camera.translation.y, y);
        EXPECT_FLOAT_EQ(camera.translation.z, z);
    }
    TrackballCamera camera;
    TrackballButtons buttons;
};

TEST_F(Trackball, StartsAtDistanceOneFacingTheSquare) {
    TrackballCamera fresh;
    EXPECT_EQ(fresh.width, 0);
    fresh.reset(1024, 768);
    EXPECT_EQ(fresh.width, 1024);
    EXPECT_EQ(fresh.height, 768);
    const auto m = fresh.viewMatrix();
    const float expected[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, -1, 1};
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(m[i], expected[i]) << i;
}

TEST_F(Trackball, LeftDragTurnsAboutScreenAxes) {
    event(true, false, false, 100, 100);
    expectRotation(0, 0, 0, 1); // a press without movement changes nothing
    event(true, false, false, 356, 100);
    // A drag across the full width turns by 3 radians: 256 / 1024 x 3 = 0.75, and the quaternion
    // holds half that angle.
    expectRotation(0, std::sin(0.375f), 0, std::cos(0.375f));

    camera.rotation = {0, 0, 0, 1};
    event(true, false, false, 356, 228);
    // Vertical drags scale by the height: 128 / 768 x 3 = 0.5, halved to 0.25.
    expectRotation(std::sin(0.25f), 0, 0, std::cos(0.25f));
}

TEST_F(Trackball, RightDragPansAndMiddleDragZooms) {
    event(false, true, false, 0, 0);
    event(false, true, false, 256, 0);
    expectTranslation(0.75f * 256 / 1024, 0, -1);
    event(false, false, false, 256, 0);

    camera.reset(1024, 768);
    event(false, false, true, 10, 10);
    event(false, false, true, 10, 110);
    // Zoom divides the vertical distance by the window's width, not its height.
    expectTranslation(0, 0, -1 - 3.0f * 100 / 1024);
}

TEST_F(Trackball, PanFollowsTheCursorUpwards) {
    event(false, true, false, 0, 100);
    event(false, true, false, 0, 0); // up by 100 pixels
    // Window y grows downwards, so dragging up must raise the translation.
    expectTranslation(0, 0.75f * 100 / 768, -1);
}

TEST_F(Trackball, LeftAndRightTogetherZoomThenReleasingRightTurns) {
    event(true, true, false, 0, 0);
    event(true, true, false, 0, 100);
    expectTranslation(0, 0, -1 - 3.0f * 100 / 1024);
    expectRotation(0, 0, 0, 1);

    // Right released, left still down: turning starts from this event's position.
    event(true, false, false, 0, 150);
    // The 50 pixels moved since the last event must not turn the camera.
    expectRotation(0, 0, 0, 1);
    event(true, false, false, 256, 150);
    expectRotation(0, std::sin(0.375f), 0, std::cos(0.375f));
}

TEST_F(Trackball, FirstModeInOrderConsumesTheDelta) {
    // Left and middle: rotation comes before zoom, so only the rotation moves.
    event(true, false, true, 0, 0);
    event(true, false, true, 0, 128);
    expectRotation(std::sin(0.25f), 0, 0, std::cos(0.25f));
    // A zoom over the same 128 pixels would have moved z to -1.375.
    EXPECT_FLOAT_EQ(camera.translation.z, -1);
    event(false, false, false, 0, 128);

    // Right and middle: pan comes first.
    camera.reset(1024, 768);
    event(false, true, true, 0, 0);
    event(false, true, true, 0, 100);
    expectTranslation(0, -0.75f * 100 / 768, -1);
}

TEST_F(Trackball, DragsOutsideTheWindowUseSignedPositions) {
    event(true, false, false, 10, 10);
    event(true, false, false, -246, 10);
    // From 10 to -246 is -256 pixels, so the turn mirrors a rightward drag of 256.
    expectRotation(0, -std::sin(0.375f), 0, std::cos(0.375f));
}

TEST_F(Trackball, ResetKeepsTheRotationAndUndoesPanAndZoom) {
    event(true, false, false, 0, 0);
    event(true, false, false, 256, 0);
    event(false, false, false, 256, 0);
    event(false, true, false, 0, 0);
    event(false, true, false, 300, 300);
    event(false, false, false, 300, 300);
    const TrackballQuaternion turned = camera.rotation;
    camera.reset(800, 600);
    expectTranslation(0, 0, -1);
    EXPECT_EQ(camera.rotation.y, turned.y);
    EXPECT_EQ(camera.width, 800);
}

TEST_F(Trackball, ZoomMayPassTheCameraAndKeepsSpeedingUp) {
    event(false, false, true, 0, 1000);
    // At the rate checked below, each step adds about 0.146 x (|z| + 1), so z goes from -1 to
    // about -0.71 first and turns positive on the fifth of the ten steps.
    for (int y = 900; y >= 0; y -= 100)
        event(false, false, true, 0, y);
    EXPECT_GT(camera.translation.z, 0.0f);
    const float z = camera.translation.z;
    event(false, false, true, 0, -100);
    // At z = -1 the factor is 1.5 x 2 = 3, as in the other zoom tests.
    EXPECT_FLOAT_EQ(camera.translation.z, z + 1.5f * (std::fabs(z) + 1) * 100 / 1024);
}

TEST_F(Trackball, UnknownButtonCodesDoNothing) {
    // Differs from the 99 passed below, so that a stored position would show.
    camera.lastX = 5;
    camera.buttonDown(0, 99, 99);
    camera.buttonDown(4, 99, 99);
    EXPECT_EQ(camera.modes, 0u);
    EXPECT_EQ(camera.lastX, 5);
}

TEST_F(Trackball, ViewMatrixIsRotationThenTranslationInRowVectorForm) {
    camera.rotation = {0, std::sin(0.375f), 0, std::cos(0.375f)};
    camera.translation = {0.25f, -0.5f, -3};
    const auto m = camera.viewMatrix();
    const float c = std::cos(0.75f), s = std::sin(0.75f);
    // Column-vector M has R = rotation about y by 0.75 and translation in its fourth column;
    // the returned matrix is its transpose.
    const float expected[16] = {c, 0, -s, 0, 0, 1, 0, 0, s, 0, c, 0, 0.25f, -0.5f, -3, 1};
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(m[i], expected[i], 1e-6f) << i;
}

} // namespace
