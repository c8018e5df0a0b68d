/*
 * Defines the logging category that the imaging diagnostics write to.
 */
#include "graphics/imaging/imaging_log.h"

Q_LOGGING_CATEGORY(lcImaging, "volumbra.imaging")
