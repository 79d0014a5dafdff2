#include "tracking/TrackingStore.h"

// Static storage: every field starts at zero until the panel resets the store.
TrackingStore g_trackingStore;

void ResetTrackingStore(TrackingStore& store)
{
    store = TrackingStore{};
    store.limPosition1 = 'o';
    store.limPosition2 = 'o';
    store.limbPoint1 = kDefaultLimbPoint1;
    store.limbPoint2 = kDefaultLimbPoint2;
    BITMAPINFOHEADER& format = store.captureFormat.bmiHeader;
    format.biSize = sizeof(BITMAPINFOHEADER);
    format.biWidth = kFrameWidth;
    format.biHeight = kFrameHeight;
    format.biPlanes = 1;
    format.biBitCount = 24;
    format.biCompression = BI_RGB;
    format.biSizeImage = kFrameBytes;
}
