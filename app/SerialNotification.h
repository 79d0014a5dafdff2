#pragma once
// How the port's events reach the main dialog: as the registered message
// "CSerialWnd_DefaultComMsg", posted to the dialog with the event word as WPARAM and 0 as
// LPARAM, so that they are handled between the dialog's other window events.
#include "platform/dialog/Window.h"
#include "serial/SerialPort.h"

inline UINT SerialNotification()
{
    static const UINT message = RegisterWindowMessageA("CSerialWnd_DefaultComMsg");
    return message;
}

inline CSerialWnd::EventHandler PostSerialNotification(HWND dialog)
{
    return [dialog](DWORD events) { PostMessage(dialog, SerialNotification(), events, 0); };
}
