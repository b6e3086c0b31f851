#pragma once

namespace MdlGame {

// The icon of a message box. The readers choose it with each message and the toolkit draws it,
// so it is defined below both.
enum class BoxIcon { None, Critical, Warning, Information, Question };

} // namespace MdlGame
