// The view classes of the data windows' panes (and the raw wave document's
// main view), registered with the child frame: how the frame creates each
// and passes its private messages to it.
#pragma once

// Registers every class, replacing what was registered under its name.
void RegisterDataViewClasses();
