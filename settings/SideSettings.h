#pragma once
// The side settings file beside veskora.inf (INI, read and written through QSettings by
// the layers that use Qt): what a real telescope needs kept beyond the 21 bytes, such as
// the guiding directions and the devices last used. veskora.inf never changes format.
inline constexpr char kSideSettingsFileName[] = "veskora.ini";
