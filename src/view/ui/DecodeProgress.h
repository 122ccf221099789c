#pragma once
// Waiting for a bus decoding while the window keeps repainting: after half a
// second a progress window shows how many buses are done.

class QWidget;
class TBusDecoding;

// Window's contents are not repainted while the buses are written (they would
// read them); input waits until the decoding is done.
void WaitForDecodingWithProgress(QWidget* Window, TBusDecoding& Decoding);
