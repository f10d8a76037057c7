// What a file is, decided by its extension alone, and the file-name helpers the views share.
//
// Every list is one text of entries ".EXT," (dot, upper-case extension, comma), e.g. ".MP3,.MP3(D),". A file is
// in a list when "." + its upper-cased extension + "," occurs in the text, so .MP3 never matches .MP3(D).
// The lists are process-wide; dateitypen_setzen rebuilds them from the built-in values plus the user's extras.
// Reading them is safe from any thread.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kk::media {

// Sets every list back to its built-in value, then appends the extra texts (trimmed, upper-cased, closed with a
// comma) to the audio, video and picture lists.
void dateitypen_setzen(std::string_view zusatzaudio, std::string_view zusatzvideo, std::string_view zusatzbild);

// The lists (copies taken under a lock, so a concurrent dateitypen_setzen never tears them).
std::string typen_wav();
std::string typen_mp2();
std::string typen_mp3();
std::string typen_aac();
std::string typen_aiff();
std::string typen_ogg();
std::string typen_flac();
std::string typen_mid();
std::string typen_wma();
std::string typen_wmv();
std::string typen_cue();
// The files the stream readers take, by container.
std::string typen_aiff_alle();
std::string typen_opus();
std::string typen_mp4();
std::string typen_asf();
std::string typen_matroska();
std::string typen_avi();
std::string typen_flv();
std::string typen_mpegps();
std::string audiotypen();
std::string videotypen();
std::string bildtypen();

// True when the file's extension (from the last "." of the whole text) is in the list; an empty list accepts
// every file.
bool dateityp_in_liste(std::string_view dateiname, std::string_view typenliste);

// The program's case folding for comparisons: "a"-"z" and "ä", "ö", "ü" become upper case, nothing else changes.
std::string grossbuchstaben(std::string_view text);

// Room in the caller's word list (the search uses 100 entries).
inline constexpr std::size_t woerter_max = 100;
// Splits a trimmed, case-folded text at runs of blanks (only the character 32). `woerter` gets woerter_max
// entries: the words from the first on, then an empty entry that marks the end. Words that would not leave room
// for that end mark (more than woerter_max - 1) are dropped.
void woerter_zerlegen(std::string_view text, std::vector<std::string> &woerter);

// File-name helpers. Paths may be of either form: "D:\Musik\01.mp3" (or UNC) keeps "\" as its separator,
// "/home/u/Musik/01.mp3" uses "/".
std::string dateiname_ohne_endung(std::string_view pfad);
// A text usable as a file name: control characters dropped, the characters " * / : < > ? \ | and a "." at the
// first or last place replaced by `ersatzzeichen`, trimmed.
std::string gueltiger_dateiname(std::string_view text, char ersatzzeichen);
std::string dateiverzeichnis(std::string_view dateiname);
std::string dateiname_ohne_pfad(std::string_view dateiname);

// The first picture in `verzeichnis` matching `maske` (wildcards * and ?, compared without case), or with an
// empty mask the first "*.png", else "*.jpg", else "*.bmp". Empty when none; a zero-byte match does not count.
std::string coverdatei_suchen(std::string_view verzeichnis, std::string_view maske);
// The cover of the album a media file belongs to: its folder, or the parent folder when the file lies in a disc
// folder ("CD…", "DISK…", "DISC…").
std::string albumcover_suchen(std::string_view dateiname, std::string_view maske);
// The album name taken from the file's folder (the parent's name for a disc folder).
std::string albumname(std::string_view dateiname);

// True when `name` matches the wildcard pattern (* any run, ? one character), without regard to case.
bool maske_passt(std::string_view name, std::string_view maske);

} // namespace kk::media
