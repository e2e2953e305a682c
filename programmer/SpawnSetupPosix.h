#pragma once
// posix_spawn's attribute and file-action records for a child of ours, released on every
// path; shared by ChildProcessPosix.cpp and HelperProcessPosix.cpp.
#include <signal.h>
#include <spawn.h>

namespace quillmark {

struct SpawnSetup {
    posix_spawnattr_t Attributes;
    posix_spawn_file_actions_t Actions;

    // The child gets a process group of its own, so that the terminal's Ctrl-C and hang-up
    // reach only this program, and every signal at its default with none blocked, whatever
    // this process does with them.
    SpawnSetup() {
        posix_spawnattr_init(&Attributes);
        posix_spawn_file_actions_init(&Actions);
        sigset_t none;
        sigset_t all;
        sigemptyset(&none);
        sigfillset(&all);
        posix_spawnattr_setpgroup(&Attributes, 0);
        posix_spawnattr_setsigmask(&Attributes, &none);
        posix_spawnattr_setsigdefault(&Attributes, &all);
        posix_spawnattr_setflags(&Attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    }
    ~SpawnSetup() {
        posix_spawn_file_actions_destroy(&Actions);
        posix_spawnattr_destroy(&Attributes);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;
};

}  // namespace quillmark
