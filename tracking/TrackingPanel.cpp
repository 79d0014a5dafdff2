/*
 * Defines the published panel pointer, null until the main dialog sets it.
 */
#include "tracking/TrackingPanel.h"

CTrackingPanel* g_pTrackingPanel = nullptr;
