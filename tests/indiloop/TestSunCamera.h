#pragma once
// The names the test Sun camera and the tests that drive it share.

// The device indiserver runs, and the telescope whose pointing it follows.
inline constexpr const char* kTestSunCameraDevice = "Veskora Test Sun";
inline constexpr const char* kTestSunTelescope = "Telescope Simulator";

// The scene a test sets: the scale and the drift (SunScene).
inline constexpr const char* kSunSceneProperty = "SUN_SCENE";
inline constexpr const char* kSunSceneScale = "ARCSEC_PER_PIXEL";
inline constexpr const char* kSunSceneDriftX = "DRIFT_X";
inline constexpr const char* kSunSceneDriftY = "DRIFT_Y";
