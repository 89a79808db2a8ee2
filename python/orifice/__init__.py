"""Orifice-plate bore sizing for a gas flow, ISO 5167-1:1991 and vena-contracta taps, with the
digits of the program's printed report. See help(orifice.size), help(orifice.size_row) and help(orifice.rate)."""
from ._orifice import (CalculationError, InputError, Iso2003, Rating, Result, Uncertainty, __doc__,
                       __version__, join_pages, rate, size, size_row)

__all__ = ["size", "size_row", "rate", "join_pages", "Result", "Rating", "Iso2003", "Uncertainty", "InputError",
           "CalculationError"]
