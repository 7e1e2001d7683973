#pragma once

// The module's udev rule as compiled into the helper.
namespace udevrule {

// The file's text, byte for byte as in packaging/udev.
extern const char Text[];
// Its name in the rules folder: sorts before the seat rules that act on "uaccess".
inline constexpr char FileName[] = "60-ardelo.rules";
// Where udev reads rules that the administrator adds.
inline constexpr char RulesDir[] = "/etc/udev/rules.d";

} // namespace udevrule
