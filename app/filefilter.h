// File-dialog filters. The program writes them in the form
// "Name (*.a;*.b) | *.a;*.b; | All Files (*.*) | *.*; ||": pairs of a shown
// name and its patterns, separated by bars. A Qt file dialog wants
// "Name (*.a *.b);;All Files (*)".
#pragma once

#include <QString>

QString QtFileFilter(const char* filter);
