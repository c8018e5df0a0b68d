#pragma once
// The update and price-list check against the lab's server.

// Mode 0 silent at start-up, 1 interactive, 2 report only. True when an
// installer was started (mode 0 and 1) or an update exists (mode 2).
bool CheckForUpdate(int mode);
