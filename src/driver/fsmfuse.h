// The command-line driver: argument decision, file names, the message box.
#ifndef FSMFUSE_DRIVER_FSMFUSE_H
#define FSMFUSE_DRIVER_FSMFUSE_H

#include <string>

extern const char* const fsmfuse_version;  // "0.0.6"

// Where a text goes when no display is available.
enum class message_channel { out, err };

// Shows `text` in the modal message box and returns once it is closed. The
// text is shown literally ("%" is not a conversion). Without a display the
// text and a newline go to standard output or standard error (`channel`).
void fl_show_Smessages(const char* text, message_channel channel = message_channel::err);

// The texts of the message box.
std::string fsmfuse_usage_text();
std::string fsmfuse_version_text();
std::string fsmfuse_help_text();

// The whole program: returns the exit status, or ends the process.
int fsmfuse_main(int argc, char** argv);

#endif
