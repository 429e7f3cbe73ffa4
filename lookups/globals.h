// State shared between the window and the lookup workers.
#pragma once

#include <atomic>

#include "text/text.h"

namespace chaxun {

// The kinds of lookup, with the numbers they have always had.
enum class LookupKind : int {
  None = 0,    // before the window exists
  Phone = 1,   // area code with number, or mobile number
  Ip = 2,      // IP address or domain
  IdCard = 3,  // resident ID card
  Postal = 4,  // postal code or place
};

// Current lookup kind: None before the window exists. Written by the mode
// buttons on the window's thread and by the own-address worker; read by the
// query handler. Atomic so that the last write wins without a data race.
extern std::atomic<LookupKind> LookupMode;

// postal_page: the last answer of the postal search form, empty at start.
// Each store replaces the previous text under a short lock; the worker that
// stored it lists its own copy, so one lookup's listing never reads a text
// another thread is replacing or releasing, and no lock is held while a
// worker waits on the window. Thread-safe.
//
// Stores `answer` as postal_page. Once free_globals has run, the store is
// dropped and postal_page stays empty.
void store_postal_page(const Text& answer);
// A copy of postal_page.
Text postal_page();

// Releases the program-wide state held by the lookups (postal_page), under
// the same lock as the stores, so it may run while postal workers still do.
// Registered by the window layer as the exit routine; later stores are
// dropped.
void free_globals();

}  // namespace chaxun
