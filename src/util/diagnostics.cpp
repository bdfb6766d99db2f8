#include "diagnostics.h"

#include <iostream>

namespace {
thread_local std::ostream* held_stream = nullptr;
}

std::ostream& diagnostics() { return held_stream ? *held_stream : std::cerr; }

held_diagnostics::held_diagnostics() : previous_(held_stream) { held_stream = &held_; }

held_diagnostics::~held_diagnostics() { held_stream = previous_; }
