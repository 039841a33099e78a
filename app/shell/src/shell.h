// The desktop application: one GtkApplication with its window "main", whose
// web view shows the embedded page and speaks to the commands through the
// channel; the PDF engine bound once the window exists.
//
// Main thread only.
#pragma once

namespace vq::shell {

// Runs the application until it quits and answers the process's exit
// status: 0, or 101 when it cannot start (the reason on standard error).
[[nodiscard]] int run(int argc, char** argv);

}  // namespace vq::shell
