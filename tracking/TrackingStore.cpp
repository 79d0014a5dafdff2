#include "tracking/TrackingStore.h"

// Static storage: every field starts at zero; the views and the main dialog write the
// start-up values.
TrackingStore g_trackingStore;
