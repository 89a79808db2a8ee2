from typing import (Any, Iterable, Iterator, Literal, Mapping, Optional, Protocol, Sequence, Union,
                    overload)

__version__: str

Number = float
Code = Union[int, str]

class Many(Protocol):
    """A list, a tuple or a numpy array (or a pandas Series): one value a tag."""
    def __len__(self) -> int: ...
    def __iter__(self) -> Iterator[Any]: ...

# A value of to_dict(): a text, a number, or None for an empty cell.
Plain = Union[str, float, None]
# A pipe of the tables: (standard, size, schedule), or (standard, size) for SGP.
Pipe = Union[tuple[str, str, Optional[str]], tuple[str, str]]

class InputError(ValueError):
    field: str
    rule: str
    keyword: Optional[str]
    index: Optional[int]

class CalculationError(ArithmeticError):
    code: str
    lines: tuple[str, str]
    cause: str
    exit_status: int
    index: Optional[int]

class NoBoreError(CalculationError):
    reason: str

class Uncertainty:
    stated: bool
    u_c: Optional[float]
    u_eps: Optional[float]
    u_qm: Optional[float]
    printed: dict[str, str]
    given: str

class Iso2003:
    found: bool
    beta: Optional[float]
    bore_t: Optional[float]
    bore_20: Optional[float]
    c: Optional[float]
    eps: Optional[float]
    delta_bore_20_mm: Optional[float]
    delta_bore_20_pct: Optional[float]
    printed: dict[str, str]
    messages: list[str]
    uncertainty: Optional[Uncertainty]

class _Results:
    """The values of a Result or a Rating under their batch columns' lower-case names."""
    gamma1: Optional[float]
    gammad: Optional[float]
    pd: Optional[float]
    eps: Optional[float]
    eab2: Optional[float]
    ab2: Optional[float]
    beta: Optional[float]
    beta2: Optional[float]
    c: Optional[float]
    alpha: Optional[float]
    pipe_t: Optional[float]
    bore_t: Optional[float]
    bore_20: Optional[float]
    xu: Optional[float]
    xd: Optional[float]
    pl: Optional[float]
    redmx: Optional[float]
    redav: Optional[float]
    qcal: Optional[float]
    e1: Optional[float]
    e2: Optional[float]

class Fluid:
    rho1: float  # kg/m3, RHO1_CALC
    mu: float  # Pa s, IITA_CALC in cP
    kappa: float  # w^2 rho / p of steam and water; 0 for a liquid

FluidKind = Literal["steam", "water", "liquid"]

class Result(_Results):
    status: str
    ok: bool
    error: Union[InputError, CalculationError, None]
    printed: dict[str, str]
    check: list[str]
    report: Optional[str]
    report_cp932: Optional[bytes]
    iso2003: Optional[Iso2003]
    solved: Optional[Literal["BORE", "DP", "QMAX"]]
    dp_rated: Optional[float]
    dp_av_rated: Optional[float]
    qmax_rated: Optional[float]
    dp_rated_2003: Optional[float]
    qmax_rated_2003: Optional[float]
    fluid: Optional[Fluid]
    def to_dict(self) -> dict[str, Plain]: ...

Errors = Literal["raise", "keep"]

# The first variant of size() and rate() wins where both match (a str is a Many too).
# Steam, water and a liquid: by ISO 5167-2:2003 alone (iso2003=True), their flow a mass flow or
# m3/h at flowing conditions (flow_unit), a liquid's density and viscosity given.
@overload
def size(
         *, fluid_kind: FluidKind, tap: Code, qmax: Number, temperature: Number, pressure: Number,
         flow_unit: str, pipe_material: Code, pipe_bore: Optional[Number] = None,
         plate_material: Code, differential_pressure: Number,
         pressure_unit: Optional[Code] = None, qav: Optional[Number] = None,
         density: Optional[Number] = None, viscosity: Optional[Number] = None, tag_no: str = "",
         seiban: str = "", fluid: str = "", pipe: Optional[Pipe] = None,
         dp_unit: Optional[str] = None, temperature_unit: Optional[str] = None,
         viscosity_unit: Optional[str] = None, length_unit: Optional[str] = None,
         iso2003: Literal[True], uncertainty: bool = False,
         u_pipe_bore: Optional[Number] = None, u_bore: Optional[Number] = None,
         u_differential_pressure: Optional[Number] = None, u_density: Optional[Number] = None,
         errors: Errors = "raise") -> Result: ...
@overload
def size(  # type: ignore[misc]
         *, tap: Code, qmax: Number, qav: Number, normal_density: Number, temperature: Number,
         pressure_unit: Code, pressure: Number, compressibility: Number, viscosity: Number,
         kappa: Number, pipe_material: Code, pipe_bore: Optional[Number] = None,
         plate_material: Code,
         differential_pressure: Number, gas: Code = "dry", humidity: Optional[Number] = None,
         tag_no: str = "", seiban: str = "", fluid: str = "", pipe: Optional[Pipe] = None,
         flow_unit: Optional[str] = None, dp_unit: Optional[str] = None,
         temperature_unit: Optional[str] = None, viscosity_unit: Optional[str] = None,
         length_unit: Optional[str] = None, density_unit: Optional[str] = None,
         units: Optional[Literal["SI"]] = None, base: Optional[tuple[Number, Number]] = None,
         report: bool = False, iso2003: bool = False, uncertainty: bool = False,
         u_pipe_bore: Optional[Number] = None, u_bore: Optional[Number] = None,
         u_differential_pressure: Optional[Number] = None, u_density: Optional[Number] = None,
         errors: Errors = "raise", threads: int = 1) -> Result: ...
@overload
def size(*, tap: Union[Code, Many], qmax: Union[Number, Many], qav: Union[Number, Many],
         normal_density: Union[Number, Many], temperature: Union[Number, Many],
         pressure_unit: Union[Code, Many], pressure: Union[Number, Many],
         compressibility: Union[Number, Many], viscosity: Union[Number, Many],
         kappa: Union[Number, Many], pipe_material: Union[Code, Many],
         pipe_bore: Union[Number, Many, None] = None, plate_material: Union[Code, Many],
         differential_pressure: Union[Number, Many], gas: Union[Code, Many] = "dry",
         humidity: Union[Number, Many, None] = None, tag_no: Union[str, Many] = "",
         seiban: Union[str, Many] = "", fluid: Union[str, Many] = "",
         pipe: Union[Pipe, Sequence[Pipe], None] = None,
         flow_unit: Union[str, Many, None] = None, dp_unit: Union[str, Many, None] = None,
         temperature_unit: Union[str, Many, None] = None,
         viscosity_unit: Union[str, Many, None] = None, length_unit: Union[str, Many, None] = None,
         density_unit: Union[str, Many, None] = None, units: Optional[Literal["SI"]] = None,
         base: Optional[tuple[Number, Number]] = None, report: bool = False,
         iso2003: bool = False, uncertainty: bool = False, u_pipe_bore: Optional[Number] = None,
         u_bore: Optional[Number] = None, u_differential_pressure: Optional[Number] = None,
         u_density: Optional[Number] = None, errors: Errors = "raise",
         threads: int = 1) -> list[Result]: ...

@overload
def size(conditions: dict[str, Any], /) -> Union[Result, list[Result]]: ...

def size_row(row: Mapping[str, Union[str, float, None]], *, report: bool = False,
             iso2003: bool = False, uncertainty: bool = False) -> Result: ...

def join_pages(pages: Iterable[bytes]) -> bytes: ...

class Rating(_Results):
    status: str
    ok: bool
    error: Union[InputError, CalculationError, None]
    solved: Literal["DP", "QMAX"]
    edition: Literal["1991", "2003"]
    dp: Optional[float]
    dp_av: Optional[float]
    qmax: Optional[float]
    printed: dict[str, str]
    check: list[str]
    uncertainty: Optional[Uncertainty]
    fluid: Optional[Fluid]
    def to_dict(self) -> dict[str, Plain]: ...

# Steam, water and a liquid: by ISO 5167-2:2003 alone, their flow a mass flow or m3/h at
# flowing conditions (flow_unit), a liquid's density and viscosity given.
@overload
def rate(
         *, fluid_kind: FluidKind, bore: Number, tap: Code, temperature: Number, pressure: Number,
         flow_unit: str, pipe_material: Code, pipe_bore: Optional[Number] = None,
         plate_material: Code, pressure_unit: Optional[Code] = None,
         qmax: Optional[Number] = None, qav: Optional[Number] = None,
         differential_pressure: Optional[Number] = None, density: Optional[Number] = None,
         viscosity: Optional[Number] = None, tag_no: str = "", seiban: str = "", fluid: str = "",
         pipe: Optional[Pipe] = None, dp_unit: Optional[str] = None,
         temperature_unit: Optional[str] = None, viscosity_unit: Optional[str] = None,
         length_unit: Optional[str] = None, edition: Literal["2003"], uncertainty: bool = False,
         u_pipe_bore: Optional[Number] = None, u_bore: Optional[Number] = None,
         u_differential_pressure: Optional[Number] = None, u_density: Optional[Number] = None,
         errors: Errors = "raise") -> Rating: ...
@overload
def rate(  # type: ignore[misc]
         *, bore: Number, tap: Code, normal_density: Number, temperature: Number,
         pressure_unit: Code, pressure: Number, compressibility: Number, viscosity: Number,
         kappa: Number, pipe_material: Code, pipe_bore: Optional[Number] = None,
         plate_material: Code,
         qmax: Optional[Number] = None, qav: Optional[Number] = None,
         differential_pressure: Optional[Number] = None, gas: Code = "dry",
         humidity: Optional[Number] = None, tag_no: str = "", seiban: str = "", fluid: str = "",
         pipe: Optional[Pipe] = None, flow_unit: Optional[str] = None, dp_unit: Optional[str] = None,
         temperature_unit: Optional[str] = None, viscosity_unit: Optional[str] = None,
         length_unit: Optional[str] = None, density_unit: Optional[str] = None,
         units: Optional[Literal["SI"]] = None, base: Optional[tuple[Number, Number]] = None,
         edition: Literal["1991", "2003"] = "1991", uncertainty: bool = False,
         u_pipe_bore: Optional[Number] = None, u_bore: Optional[Number] = None,
         u_differential_pressure: Optional[Number] = None, u_density: Optional[Number] = None,
         errors: Errors = "raise", threads: int = 1) -> Rating: ...
@overload
def rate(*, bore: Union[Number, Many], tap: Union[Code, Many],
         normal_density: Union[Number, Many], temperature: Union[Number, Many],
         pressure_unit: Union[Code, Many], pressure: Union[Number, Many],
         compressibility: Union[Number, Many], viscosity: Union[Number, Many],
         kappa: Union[Number, Many], pipe_material: Union[Code, Many],
         pipe_bore: Union[Number, Many, None] = None, plate_material: Union[Code, Many],
         qmax: Union[Number, Many, None] = None, qav: Union[Number, Many, None] = None,
         differential_pressure: Union[Number, Many, None] = None, gas: Union[Code, Many] = "dry",
         humidity: Union[Number, Many, None] = None, tag_no: Union[str, Many] = "",
         seiban: Union[str, Many] = "", fluid: Union[str, Many] = "",
         pipe: Union[Pipe, Sequence[Pipe], None] = None,
         flow_unit: Union[str, Many, None] = None, dp_unit: Union[str, Many, None] = None,
         temperature_unit: Union[str, Many, None] = None,
         viscosity_unit: Union[str, Many, None] = None, length_unit: Union[str, Many, None] = None,
         density_unit: Union[str, Many, None] = None, units: Optional[Literal["SI"]] = None,
         base: Optional[tuple[Number, Number]] = None,
         edition: Literal["1991", "2003"] = "1991", uncertainty: bool = False,
         u_pipe_bore: Optional[Number] = None, u_bore: Optional[Number] = None,
         u_differential_pressure: Optional[Number] = None, u_density: Optional[Number] = None,
         errors: Errors = "raise", threads: int = 1) -> list[Rating]: ...

class SteamProperties:
    density: float  # kg/m3
    viscosity: float  # Pa s
    kappa: float  # w^2 rho / p
    speed_of_sound: float  # m/s
    enthalpy: float  # J/kg
    region: Literal[1, 2]
    t_sat: Optional[float]  # K

def steam_properties(pressure: Number, temperature: Number, pressure_unit: str = "MPa a",
                     temperature_unit: str = "K") -> SteamProperties: ...
