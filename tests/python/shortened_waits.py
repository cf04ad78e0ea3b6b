"""Shortens the pauses between retries and polls of the loaded tavrin_service
module, so that tests never wait the designed seconds."""
import ctypes

import tavrin_service


def shorten_waits(milliseconds=5):
    library = ctypes.CDLL(tavrin_service.__file__)
    library.tavrin_service_shorten_waits(ctypes.c_longlong(milliseconds))
