"""The charts of a study of the members (``compare``), drawn by matplotlib
(Debian's python3-matplotlib), imported only when a chart is asked for.
Each function returns a matplotlib Figure of its own (no pyplot, no
window): ``fig.savefig("levels.png")`` writes it."""

import math

from ._compare import _HIGHER, _configs, _front, _order

_UNITS = {"PSNR": "dB", "SNR": "dB", "NCD": "10^-3", "NMSE": "10^-4", "RMSE": "levels"}

# A colour per family, the same in every chart.
_FAMILIES = ("vector", "fuzzy", "paths", "walks", "diffusion", "fuzzy-dpa")


def _colour(family):
    k = _FAMILIES.index(family) if family in _FAMILIES else len(_FAMILIES) + hash(family) % 4
    return f"C{k % 10}"


def _figure(panels, width=5.0, height=3.8, columns=None):
    from matplotlib.figure import Figure
    if columns is None:
        # Four panels two by two, else rows of three.
        columns = 2 if panels == 4 else 3
    columns = min(columns, panels)
    rows = math.ceil(panels / columns)
    fig = Figure(figsize=(width * columns, height * rows), layout="constrained")
    axes = fig.subplots(rows, columns, squeeze=False).ravel()
    for ax in axes[panels:]:
        ax.set_visible(False)
    return fig, axes[:panels]


def _check(measure):
    if measure not in _HIGHER:
        raise ValueError(f"measure must be one of {', '.join(_HIGHER)}, not {measure!r}")


def plot_noise_levels(rows, measure="PSNR"):
    """Draws a study's measure against the noise level, the best of each family.

    One panel per noise model, a
    line per family: the family's best configuration of a member over the
    model's levels (best in the mean of its means over the images).

    Parameters
    ----------
    rows : pandas.DataFrame
        The rows of ``compare``.
    measure : str
        "PSNR", "NCD", "SNR", "NMSE" or "RMSE".

    Returns
    -------
    matplotlib.figure.Figure
        One panel per noise model.

    Raises
    ------
    ValueError
        A measure the rows do not have.

    See Also
    --------
    compare : The study whose rows it draws.

    Examples
    --------
    >>> import seltrix as sx
    >>> crops = [sx.data.astronaut()[100:132, 200:232]]
    >>> rows = sx.compare(crops, noise=[("gaussian", 10.0), ("gaussian", 30.0)], members=["VMF", "DPA1st2Steps"],
    ...                   passes=1, progress=False)
    >>> fig = sx.plot_noise_levels(rows)
    >>> [line.get_label() for line in fig.axes[0].get_lines()]
    ['vector: VMF (1 pass)', 'paths: DPA1st2Steps (beta=8, 1 pass)']
    >>> fig.savefig("levels.png")
    """
    _check(measure)
    per = _configs(rows)
    order = _order(per)
    per = per.assign(model=per["noise"].str.split(" ").str[0], level=per["noise"].map(order))
    models = list(dict.fromkeys(per.sort_values("level", kind="stable")["model"]))
    fig, axes = _figure(max(1, len(models)), height=5.6, columns=len(models) or 1)
    for ax, model in zip(axes, models):
        at = per[per["model"] == model]
        levels = sorted(at["level"].unique())
        names = {lv: n for n, lv in order.items()}
        for family in [f for f in _FAMILIES if f in set(at["family"])] + sorted(set(at["family"]) - set(_FAMILIES)):
            mine = at[at["family"] == family]
            # A configuration that ran at every level of the model.
            whole = mine.groupby(["member", "setting"], sort=False).filter(lambda g: len(g) == len(levels))
            if whole.empty:
                continue
            mean = whole.groupby(["member", "setting"], sort=False)[measure].mean()
            member, setting = mean.idxmax() if _HIGHER[measure] else mean.idxmin()
            line = whole[(whole["member"] == member) & (whole["setting"] == setting)].sort_values("level")
            ax.plot(range(len(levels)), line[measure], marker="o", color=_colour(family),
                    label=f"{family}: {member} ({setting})")
        ax.set_xticks(range(len(levels)), [names[lv][len(model) + 1:].replace(" color", "") for lv in levels])
        from . import noise_models
        names_of = {m.name: m.values for m in noise_models()}
        ax.set_xlabel(f"{model} noise" + (f" ({', '.join(names_of[model])})" if model in names_of else ""))
        ax.set_ylabel(f"{measure} ({_UNITS[measure]})")
        ax.grid(True, alpha=0.3)
        # Below the panel: the lines cross where a legend inside would sit.
        ax.legend(fontsize="x-small", loc="upper center", bbox_to_anchor=(0.5, -0.16), ncols=1, frameon=False)
        ax.set_title(f"{measure}, the best of each family" + (", higher is better" if _HIGHER[measure]
                                                              else ", lower is better"), fontsize="medium")
    return fig


def plot_quality_cost(rows, measure="PSNR", noise=None):
    """Draws a study's measure against the time, a point per member.

    The measure against the time on one thread, one panel per noise
    setting (or those given), a point per member at its best configuration,
    coloured by family; the line joins the Pareto front of every
    configuration, and names its members.

    Parameters
    ----------
    rows : pandas.DataFrame
        The rows of ``compare``.
    measure : str
        "PSNR", "NCD", "SNR", "NMSE" or "RMSE".
    noise : str or sequence of str, optional
        The settings to draw (as the rows name them); by default every one.

    Returns
    -------
    matplotlib.figure.Figure
        One panel per noise setting.

    Raises
    ------
    ValueError
        A measure or noise setting the rows do not have.

    See Also
    --------
    compare : The study whose rows it draws.

    Examples
    --------
    >>> import seltrix as sx
    >>> crops = [sx.data.astronaut()[100:132, 200:232]]
    >>> rows = sx.compare(crops, noise=[("gaussian", 20.0)], members=["VMF", "DPA1st2Steps"], progress=False)
    >>> sx.plot_quality_cost(rows, measure="NCD").savefig("cost.png")
    """
    _check(measure)
    per = _configs(rows)
    settings = list(_order(per))
    if noise is not None:
        wanted = [noise] if isinstance(noise, str) else list(noise)
        unknown = [n for n in wanted if n not in settings]
        if unknown:
            raise ValueError(f"the rows have no noise setting {unknown[0]!r}; they have: {', '.join(settings)}")
        settings = wanted
    fig, axes = _figure(max(1, len(settings)))
    front = _front(per, measure) if len(per) else per
    families = [f for f in _FAMILIES if f in set(per["family"])] + sorted(set(per["family"]) - set(_FAMILIES))
    for ax, setting in zip(axes, settings):
        at = per[(per["noise"] == setting) & per["ms_per_mpx"].notna()]
        score = at[measure] if _HIGHER[measure] else -at[measure]
        best = at.loc[score.groupby(at["member"], sort=False).idxmax()]
        for family, group in best.groupby("family", sort=False):
            ax.scatter(group["ms_per_mpx"], group[measure], s=14, color=_colour(family), label=family)
        line = front[front["noise"] == setting]
        # The best a time buys: each front point holds until the next.
        ax.plot(line["ms_per_mpx"], line[measure], color="black", linewidth=0.8, drawstyle="steps-post",
                marker="o", markersize=5, markerfacecolor="none", label="Pareto front")
        shown = set()
        for r in line.itertuples():
            if r.member not in shown:
                shown.add(r.member)
                ax.annotate(r.member, (r.ms_per_mpx, getattr(r, measure)), fontsize="xx-small",
                            xytext=(3, 3), textcoords="offset points")
        ax.set_xscale("log")
        ax.set_xlabel("ms per megapixel, one thread")
        ax.set_ylabel(f"{measure} ({_UNITS[measure]})")
        ax.set_title(setting, fontsize="medium")
        ax.grid(True, alpha=0.3, which="both")
    if len(settings):
        from matplotlib.lines import Line2D
        handles = [Line2D([], [], linestyle="none", marker="o", markersize=4, color=_colour(f)) for f in families]
        handles.append(Line2D([], [], color="black", linewidth=0.8, marker="o", markersize=5, markerfacecolor="none"))
        # Below the panels, in a strip the layout leaves free.
        fig.get_layout_engine().set(rect=(0, 0.9 / fig.get_figheight(), 1, 1 - 0.9 / fig.get_figheight()))
        fig.legend(handles, [*families, "Pareto front (every configuration)"], loc="lower center",
                   ncols=len(handles), fontsize="small", frameon=False)
    return fig
