#pragma once
// How the webcam sits on the tube, as its picture shows the mount's axes: turned by
// quarter turns and, behind a star diagonal, mirror-flipped. With the camera as the
// control box's wiring expects (no turn, no flip) RA+ moves the picture towards smaller
// columns and DEC+ towards smaller rows (rows counted from the bottom line).
#include <optional>

enum class CameraRotation { Deg0, Deg90, Deg180, Deg270 };

struct CameraOrientation {
    CameraRotation rotation = CameraRotation::Deg0;  // counter-clockwise in the picture
    bool mirror = false;  // columns flipped left to right before the turn

    bool operator==(const CameraOrientation&) const = default;
};

// 0, 90, 180 or 270; anything else is no rotation the camera can have.
std::optional<CameraRotation> CameraRotationFromDegrees(int degrees);
int CameraRotationDegrees(CameraRotation rotation);

// A picture motion of one pixel, whole columns and rows.
struct PictureStep {
    int columns = 0;
    int rows = 0;
};

// Where one pixel of an axis motion goes in the picture: RA+ and DEC+ as the camera shows
// them. RA- and DEC- are the opposite steps.
PictureStep RaPlusStep(const CameraOrientation& camera);
PictureStep DecPlusStep(const CameraOrientation& camera);
