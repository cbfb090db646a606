#pragma once
// DOS-style files: text files read line by line and number by number, text files written with
// CR LF line ends, and byte files read with positioning. Every failure stops the program with
// the I/O error report (see error.h).
#include <cstdint>
#include <string>

namespace plat {

// Longest line a text read keeps; the rest of a longer line is skipped.
constexpr std::size_t MAX_LINE = 255;

// Largest file that is read: the game's files are a few kilobytes, and one larger than this is
// refused (error 8) instead of being taken into memory.
constexpr std::size_t MAX_FILE = 16u << 20;

// A text file opened for reading. The whole file is taken in at open; a Ctrl-Z (26) ends it.
// CR LF, a lone LF and a lone CR each end a line.
class TextIn {
public:
    void open(const std::string& name);
    void close();
    // The rest of the current line (at most MAX_LINE characters kept), then past its line end.
    // Past the end of the file: an empty line.
    std::string readln();
    // Skips blanks, tabs and line ends, then reads a decimal number with an optional sign;
    // what stands there up to the next blank or line end must be a number (else error 106).
    // At the end of the file: 0.
    int32_t read_int();
    // Skips the rest of the current line and its line end.
    void skip_line();
    bool eof() const { return pos_ >= data_.size(); }
    const std::string& name() const { return name_; }

private:
    std::string name_;
    std::string data_;
    std::size_t pos_ = 0;
};

// A text file created for writing. The text is collected and goes to disk at close through
// replace_file.
class TextOut {
public:
    void create(const std::string& name);
    void write(const std::string& s) { buf_ += s; }
    void writeln(const std::string& s) {
        buf_ += s;
        buf_ += "\r\n";
    }
    void close();

private:
    std::string name_;
    std::string buf_;
};

// A file of bytes opened for reading, with positioning.
class ByteIn {
public:
    void open(const std::string& name);
    void close();
    void seek(int32_t pos);
    // Reads the byte at the current position (error 100 past the end).
    uint8_t read();
    bool eof() const { return pos_ >= data_.size(); }

private:
    std::string name_;
    std::string data_;
    std::size_t pos_ = 0;
};

// Puts data into the file name in one step, so that the file is always either the old or the
// new one, never a part of one: a file of this write's own beside the target is written, reaches
// the disk, takes the old file's mode and is renamed over the target. A name that is a link
// replaces the file the link leads to and stays a link. Fails (error report) where writing into
// the file would: not a plain file, or not writable (5), or the folder missing (2, 3).
void replace_file(const std::string& name, const std::string& data);

// The same without ending the program, for files whose loss does not stop it: code 0 when the
// file was replaced, else the error code and what failed; the old file is then untouched.
struct ReplaceFailure {
    int code = 0;
    const char* what = "";
};
ReplaceFailure try_replace_file(const std::string& name, const std::string& data);

// Locks of one byte each in a lock file, held by one open descriptor against every other, of
// this program run or another; they go with the descriptor (and with the program's end).
// open_lock_file opens or makes the file (error report on failure); lock_byte takes byte at,
// waiting for it when wait, else false when another descriptor holds it. Where the system has
// no such locks (the browser build) no file is made and every lock is granted.
int open_lock_file(const std::string& name);
bool lock_byte(int fd, long at, bool wait);
void unlock_byte(int fd, long at);
// Closes a lock file's descriptor (none: -1), which gives up its locks.
void close_lock_file(int fd);

// Reads the current directory and changes into it (error report on failure).
std::string enter_current_dir();

// Test hook: the number of bytes of the next replace_file that reach the disk before it
// fails as a full disk would (-1: no failure); with only given, the next write of that file.
// Used to prove that a cut write loses nothing.
void fail_next_write_after(long bytes, const std::string& only = "");

}  // namespace plat
