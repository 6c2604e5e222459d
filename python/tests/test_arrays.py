"""The levels as numpy arrays: the right dtype and shape, views of the cast's
own columns that keep it alive (and let it go once they are gone), read-only
because casts never change; casts made of arrays."""

import gc
import weakref

import numpy as np
import pytest

import xbt
from conftest import SOURCE, mqnc_files

EXAMPLE = SOURCE / "examples" / "T5_00104.prf"


@pytest.fixture
def cast():
    return xbt.read(EXAMPLE)[0]


def test_columns_are_float64_views_of_one_length(cast):
    n = len(cast)
    assert n == 2900
    for name in ("depth", "temperature", "elapsed"):
        column = getattr(cast, name)
        assert isinstance(column, np.ndarray) and column.dtype == np.float64 and column.shape == (n,)
        assert column.base is cast
        # Two reads of a column are two arrays over one buffer: no copy.
        assert np.shares_memory(column, getattr(cast, name))
    assert cast.salinity is None and cast.sound_speed is None and cast.flag is None


def test_views_are_read_only(cast):
    with pytest.raises(ValueError, match="read-only"):
        cast.temperature[0] = 99.0
    with pytest.raises(AttributeError):
        cast.depth = np.zeros(len(cast))


def test_an_array_keeps_its_cast_alive_and_lets_it_go():
    cast = xbt.read(EXAMPLE)[0]
    expected = cast.temperature.copy()
    gone = weakref.ref(cast)
    temperature = cast.temperature
    del cast
    gc.collect()
    assert gone() is not None, "the array let its cast go"
    assert np.array_equal(temperature, expected)  # still reads the cast's values
    del temperature
    gc.collect()
    assert gone() is None, "the cast outlives every view of it"


@pytest.mark.skipif(not mqnc_files(), reason="no MQNC files in the shared data")
def test_flag_views_keep_the_cast_alive():
    cast = xbt.read(mqnc_files()[0])[0]
    expected = cast.flag.copy()
    gone = weakref.ref(cast)
    values = cast.flags[0].values
    assert values.dtype == np.uint8 and values.shape == (len(cast),)
    del cast
    gc.collect()
    assert gone() is not None
    assert np.array_equal(values, expected)
    del values
    gc.collect()
    assert gone() is None


def test_a_cast_made_of_arrays_copies_them_and_reads_as_given():
    depth = np.array([0.0, 10.0, 20.0])
    temperature = [20.0, 19.5, np.nan]
    cast = xbt.Cast(depth, temperature, salinity=(35.0, 35.1, 35.2), latitude=-33.9,
                    longitude=151.3, time="2016-01-06T11:01:30", probe_code=52,
                    call_sign="VRDU8", water_depth=4000)
    depth[0] = 99.0  # the cast keeps its own copy
    assert cast.depth.tolist() == [0.0, 10.0, 20.0]
    assert np.isnan(cast.temperature[2]) and cast.salinity[1] == 35.1
    assert cast.time == np.datetime64("2016-01-06T11:01:30", "ns")
    assert cast.time_fields == (2016, 1, 6, 11, 1, 30.0)
    assert (cast.probe_code, cast.call_sign, cast.water_depth) == (52, "VRDU8", 4000.0)
    assert cast.format == "" and cast.source == "" and cast.unique_tag is None


@pytest.mark.parametrize("arguments, error, words", [
    (([0.0, 1.0], [1.0]), ValueError, "temperature has 1 values for 2 levels"),
    (([0.0, 1.0], [1.0, 2.0], {"salinity": [35.0]}), ValueError, "salinity has 1 values"),
    ((np.zeros((2, 2)), np.zeros(4)), ValueError, "one-dimensional"),
    (([0.0], [1.0], {"colour": "red"}), TypeError, "unexpected keyword argument 'colour'"),
    (([0.0], [1.0], {"probe_code": -3}), ValueError, "probe_code is never negative"),
    (([0.0], [1.0], {"probe_code": 5.5}), TypeError, "probe_code takes a whole number"),
    (([0.0], [1.0], {"unique_tag": 7}), TypeError, "unexpected keyword argument 'unique_tag'"),
])
def test_casts_refused(arguments, error, words):
    *columns, keywords = arguments if isinstance(arguments[-1], dict) else (*arguments, {})
    with pytest.raises(error, match=words):
        xbt.Cast(*columns, **keywords)


def test_replace_gives_a_new_cast_with_the_same_levels(cast):
    changed = cast.replace(call_sign="VRDU8", latitude=-20.0, time=None)
    assert (changed.call_sign, changed.latitude) == ("VRDU8", -20.0)
    assert np.isnat(changed.time)
    assert (cast.call_sign, cast.latitude) == ("", -17.33053)
    assert np.array_equal(changed.temperature, cast.temperature)
    assert not np.shares_memory(changed.temperature, cast.temperature)
    assert changed.source == cast.source and changed.format == cast.format


def test_missing_values_read_as_nan_and_none(cast):
    assert np.isnan(cast.wind_speed) and cast.imo_number is None and cast.ship_name == ""
    assert cast.correction["equation"] == "manufacturer"
    assert cast.correction["applied"] == []
    assert "Sippican T-5" in repr(cast) and "2900 levels" in repr(cast)
