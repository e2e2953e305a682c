#pragma once
// The programmer helper: a program of ours that loads ST's programmer library and makes
// each library call that the program sends it, so that a crash of the library ends the
// helper and not the program, and the library's changes of the current folder stay in the
// helper. It lies beside the program (quillmark-cubeprog-helper, on Windows with ".exe"),
// or in an installation's folder of private programs.
//
// The program sends one call record and reads records until the call's Done or Failed;
// the display callbacks that the library calls meanwhile come as records of their own.
#include <cstdint>
#include <string>

#include "HelperRecords.h"

namespace quillmark {

// The calls, each with the binding method's arguments (texts as UTF-8).
enum class HelperCall : std::uint8_t {
    Load = 1,             // library path
    SetDisplayCallbacks,  // U8 flags: which of the three callbacks the program has
    GetStLinkList,        // shared
    DeleteInterfaceList,
    SetLoadersPath,  // path
    ConnectStLink,   // the probe record, as a block
    Disconnect,
    ReadMemory,             // address, size
    WriteMemory,            // address, data block
    SetExternalLoaderPath,  // path
    DeleteLoaders,
    RemoveExternalLoader,  // path
    GetCancelPointer,
    SetCancelFlag,     // the value to store where the library's cancel pointer points
    SaveMemoryToFile,  // address, size, file name
    DownloadFile,      // file path, address, skipErase, verify, binPath
    SectorErase,       // count, then each sector number
    Reset,             // reset mode
};

enum class HelperReply : std::uint8_t {
    // The call returned. GetStLinkList: the result, the ListPointer, then for a list the
    // first probe as a block (empty when the result is 0); ReadMemory: U8 whether the
    // library handed out a buffer, then its bytes as a block; every other call: nothing.
    Done = 0x80,
    Failed,           // U8 the ErrorKind, then the binding's message
    InitProgressBar,  // the display callbacks: nothing
    LogMessage,       // level, text
    LoadBar,          // x, n
};

// What the library did with GetStLinkList's list pointer.
enum class ListPointer : std::uint8_t { Untouched, Null, List };

// Bits of the SetDisplayCallbacks flags.
inline constexpr std::uint8_t kHasInitProgressBar = 1;
inline constexpr std::uint8_t kHasLogMessage = 2;
inline constexpr std::uint8_t kHasLoadBar = 4;

// The helper's file name.
std::string CubeProgrammerHelperFileName();

// The helper's work: answers the program's calls until the stream ends, then unloads the
// library. Returns the helper's exit status: 0, or 2 after a record it cannot read.
int ServeCubeProgrammerCalls(ByteStream& program);

}  // namespace quillmark
