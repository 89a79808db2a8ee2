"""Orifice-plate bore sizing for a gas flow, ISO 5167-1:1991 and vena-contracta taps, with the
digits of the program's printed report. See help(orifice.size) and help(orifice.size_row)."""
from ._orifice import (CalculationError, InputError, Iso2003, Result, __doc__, __version__, size,
                       size_row)

__all__ = ["size", "size_row", "Result", "Iso2003", "InputError", "CalculationError"]
