// The program's pictures: the program icon, the about-box picture, the
// toolbar buttons and the start-up dialog's choices, as SVG texts by name.
#pragma once

// The SVG text of a picture, or null when there is none of that name.
const char* FindIconSvg(const char* name);
