#pragma once

#include <cstdint>
#include <fstream>
#include <string>

// The output convention: normal messages go to standard output while `showOnScreen` is set and always
// to the log; errors and warnings go to standard error and the log. Pass integers as std::uint32_t and
// floating values as double (an int argument is ambiguous on purpose).
extern bool showOnScreen;
std::ofstream& logStream();

void report(const std::string& text);
void report(const char* text);
void report(std::uint32_t number);
void report(double number);

// `part` as a percentage of `total`, in double precision; 0 of 0 is not a number ("nan").
double percentage(std::uint32_t part, std::uint32_t total);
// One line of a count report: `label`, the count, " (", the percentage, "%)".
void reportCount(const char* label, std::uint32_t count, double percent);

void reportError(const std::string& text);
void reportError(const char* text);
void reportError(std::uint32_t number);

// A floating value as the stream's default form prints it (%g, precision 6); a value that is not a
// number prints as "nan", never "-nan".
std::string formatFloat(double number);
// The decimal digits of `number`.
std::string toString(std::uint32_t number);

void printBanner();
void printUsage();
// "1 hour, 1 minute and 1 second" and the like for a number of whole seconds.
std::string runTimeText(double seconds);
